/*
 * Checks how WaterfallLevel chooses the dB range that the palette covers. Synthetic lines of noise
 * and traces go into Track, which estimates the noise floor; the reference level follows from that
 * floor when automatic, or from the manual setting otherwise, and IndexFor maps a level to a
 * palette entry from 0 to 199. Tracking continues in manual mode, so the two modes share one floor
 * estimate. The random generators have fixed seeds, which keeps the lines repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "spectrum/WaterfallLevel.h"
#include "spectrum/WaterfallPalette.h"
#include "spectrum/WaterfallRow.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr double kBinHz = 11025.0 / 2048.0;

// Level L (units of 20 dB) of a level in dB on the history's scale.
float LevelOf(double db) {
    // Inverts dB = 20 * L - 90: -60 dB becomes 1.5, and -90 dB becomes 0.
    return static_cast<float>((db + 90.0) / 20.0);
}

// Perceived brightness 0..255 of a palette colour.
double Brightness(std::uint32_t argb) {
    const double r = (argb >> 16) & 0xff;
    const double g = (argb >> 8) & 0xff;
    const double b = argb & 0xff;
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

// A band with a noise floor (seeded jitter of +-1.5 dB) and traces `aboveDb` over it.
struct Band {
    double floorDb;
    std::vector<int> traceBins;
    double aboveDb;

    // The generator is taken by reference so that successive lines get different noise. Traces
    // overwrite the noise with a steady level, and their bins must lie between 3 and 1020 because
    // three neighbours on both sides are written too.
    std::vector<float> Line(std::mt19937& rng) const {
        std::uniform_real_distribution<double> jitter(-1.5, 1.5);
        std::vector<float> line(1024);
        for (float& v : line) {
            v = LevelOf(floorDb + jitter(rng));
        }
        for (int bin : traceBins) {
            for (int k = bin - 3; k <= bin + 3; ++k) {  // a BPSK63 trace is about 7 bins wide
                line[static_cast<std::size_t>(k)] = LevelOf(floorDb + aboveDb);
            }
        }
        line[0] = 0.0f;
        return line;
    }
};

TEST(WaterfallLevel, AutomaticLevelKeepsTheFloorDarkAndWeakTracesBrightAtAnyGain) {
    const WaterfallPalette palette;  // the default colours
    // 1500 / 5.383 truncates to bin 278.
    const int trace = static_cast<int>(1500.0 / kBinHz);
    struct Case {
        double floorDb;  // the receiver's gain moves the whole band
        double aboveDb;
    } cases[] = {{-80, 6}, {-80, 9}, {-60, 6}, {-40, 6}, {-40, 9}, {-20, 6}, {0, 9}, {20, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "floor " << c.floorDb << " dB, trace +" << c.aboveDb);
        std::mt19937 rng(7);
        const Band band{c.floorDb, {trace}, c.aboveDb};
        WaterfallLevel level;
        ASSERT_TRUE(level.Automatic()) << "on by default";
        // The estimate needs lines to settle before it is compared; the line drawn afterwards is a
        // fresh one that was not tracked.
        for (int i = 0; i < 30; ++i) {
            level.Track(band.Line(rng), kRate);
        }
        EXPECT_NEAR(level.NoiseFloorDb(), c.floorDb, 1.0);
        const auto line = band.Line(rng);
        std::vector<std::uint32_t> row(1024);
        WaterfallRowInput in;
        in.levelLine = line;
        in.level = &level;
        ComputeWaterfallRow(palette, in, row);
        double floorBrightest = 0;
        // Stops ten bins short of the trace, whose own width reaches three bins down, so that
        // noise alone is measured here.
        for (int bin = 60; bin < trace - 10; ++bin) {
            floorBrightest =
                std::max(floorBrightest, Brightness(row[static_cast<std::size_t>(bin)]));
        }
        const double traceBrightness = Brightness(row[static_cast<std::size_t>(trace)]);
        EXPECT_LT(floorBrightest, 40.0) << "the noise floor is dark";
        EXPECT_GT(traceBrightness, 60.0) << "the trace stands out";
        // The two fixed limits alone would accept 39 against 61; the ratio demands real contrast.
        EXPECT_GT(traceBrightness, 3 * floorBrightest);
    }
}

// The entry is 200 * (dB - reference) / range, truncated and held to 0..199. For -53.9 dB with
// reference -60 and range 30 that is 200 * 6.1 / 30 = 40.67, so entry 40. The inputs sit slightly
// off the exact steps, where float rounding could tip the result either way.
TEST(WaterfallLevel, ManualLevelAndRangeMapLevelsToEntries) {
    struct Case {
        int reference;
        int range;
        double db;
        int entry;
    } cases[] = {
        {-60, 30, -60, 0},       {-60, 30, -75, 0},      {-60, 30, -53.9, 40},
        {-60, 30, -44.9, 100},   {-60, 30, -30.2, 198},  {-60, 30, -10, 199},
        {-100, 60, -69.9, 100},  {-20, 10, -14.97, 100}, {0, 40, 10.1, 50},
        {-130, 120, -69.9, 100},
    };
    for (const Case& c : cases) {
        WaterfallLevel level;
        // Switching off comes before setting the reference, because on a level that has a floor it
        // replaces the manual reference with the tracked one.
        level.SetAutomatic(false);
        level.SetManualReferenceDb(c.reference);
        level.SetRangeDb(c.range);
        EXPECT_EQ(level.IndexFor(LevelOf(c.db)), c.entry)
            << "reference " << c.reference << " range " << c.range << " at " << c.db << " dB";
    }
}

TEST(WaterfallLevel, FixedReferenceAndRangeGiveTheFixedMappingExactly) {
    WaterfallLevel level;
    level.SetAutomatic(false);
    level.SetManualReferenceDb(WaterfallLevel::kFixedReferenceDb);
    level.SetRangeDb(WaterfallLevel::kFixedRangeDb);
    // Covers levels -1.25 to 6.25 in steps of an eighth of a dB, reaching past both ends of the
    // palette to include the clamping.
    for (int i = -200; i <= 1000; ++i) {
        const float l = static_cast<float>(i) * 0.00625f;
        ASSERT_EQ(level.IndexFor(l), PaletteIndexForLevel(l)) << l;
    }
    // Levels where the fixed mapping steps from one entry to the next.
    for (float l : {0.4f, 0.42f, 1.0f, 2.5f, 4.38f, 4.4f}) {
        EXPECT_EQ(level.IndexFor(l), PaletteIndexForLevel(l)) << l;
    }
}

TEST(WaterfallLevel, SettingsAreHeldToTheirRangesAndSwitchingOffKeepsThePicture) {
    WaterfallLevel level;
    level.SetRangeDb(2);
    EXPECT_EQ(level.RangeDb(), WaterfallLevel::kMinRangeDb);
    level.SetRangeDb(1000);
    EXPECT_EQ(level.RangeDb(), WaterfallLevel::kMaxRangeDb);
    level.SetManualReferenceDb(-5000);
    EXPECT_EQ(level.ManualReferenceDb(), WaterfallLevel::kMinReferenceDb);
    level.SetManualReferenceDb(5000);
    EXPECT_EQ(level.ManualReferenceDb(), WaterfallLevel::kMaxReferenceDb);
    level.SetManualReferenceDb(-70);
    level.SetRangeDb(40);

    // Before any line the automatic level draws with the manual reference.
    EXPECT_DOUBLE_EQ(level.ReferenceDb(), -70.0);
    std::mt19937 rng(3);
    const Band band{-50, {}, 0};
    for (int i = 0; i < 40; ++i) {
        level.Track(band.Line(rng), kRate);
    }
    const double tracked = level.ReferenceDb();
    // The expected reference is -50 - 8 = -58 dB, which puts the floor near entry 40 of 200.
    EXPECT_NEAR(tracked, -50.0 - 0.2 * 40, 1.0) << "the floor a fifth of the way up";
    const float probe = LevelOf(-45);
    const int before = level.IndexFor(probe);
    level.SetAutomatic(false);
    EXPECT_EQ(level.ManualReferenceDb(), static_cast<int>(std::lround(tracked)));
    // Rounding the reference to whole dB moves it by up to 0.5 dB. At 200 entries over 40 dB that
    // is 2.5 entries, so the picture shifts slightly and the tolerance must allow for it.
    EXPECT_NEAR(level.IndexFor(probe), before, 7) << "no jump when the automatic level goes off";
    // Manual: the floor no longer moves the picture.
    const int manual = level.IndexFor(probe);
    const Band louder{-20, {}, 0};
    for (int i = 0; i < 40; ++i) {
        level.Track(louder.Line(rng), kRate);
    }
    EXPECT_EQ(level.IndexFor(probe), manual);
    EXPECT_DOUBLE_EQ(level.ReferenceDb(), level.ManualReferenceDb());
    EXPECT_NEAR(level.NoiseFloorDb(), -20.0, 1.0) << "tracking goes on meanwhile";
    level.SetAutomatic(true);
    EXPECT_NEAR(level.ReferenceDb(), -28.0, 1.0) << "on again: follows at once";
    // Automatic stays on here, so without a floor the reference has to fall back to the manual
    // one.
    level.ResetTracking();
    EXPECT_FALSE(level.HasFloor());
    EXPECT_DOUBLE_EQ(level.ReferenceDb(), level.ManualReferenceDb());
}

TEST(WaterfallLevel, FloorFollowsAGainChangeAndIgnoresSignalsAndTheBandEdges) {
    std::mt19937 rng(11);
    WaterfallLevel level;
    for (int i = 0; i < 20; ++i) {
        level.Track(Band{-60, {}, 0}.Line(rng), kRate);
    }
    // 40 dB more gain: within about two seconds of lines the floor is there.
    for (int i = 0; i < 11; ++i) {
        // A frame of 2048 samples at 11025 Hz lasts 0.186 s, so 11 lines are about 2.04 s.
        level.Track(Band{-20, {}, 0}.Line(rng), kRate);
    }
    EXPECT_NEAR(level.NoiseFloorDb(), -20.0, 1.5);
    // A single line of static is soon forgotten.
    level.Track(Band{0, {}, 0}.Line(rng), kRate);
    for (int i = 0; i < 5; ++i) {
        level.Track(Band{-20, {}, 0}.Line(rng), kRate);
    }
    EXPECT_NEAR(level.NoiseFloorDb(), -20.0, 1.5);

    // A busy band: a third of the measured bins carry strong signals.
    std::vector<int> busy;
    // Seven-bin traces every 21 bins cover a third of the range from bin 60 up to 540. At 30 dB
    // over the noise they would lift a plain average of the dB values to about -50, so the floor
    // cannot be a mean.
    for (int bin = 60; bin < 540; bin += 21) {
        busy.push_back(bin);
    }
    WaterfallLevel crowded;
    for (int i = 0; i < 30; ++i) {
        crowded.Track(Band{-60, busy, 30}.Line(rng), kRate);
    }
    EXPECT_NEAR(crowded.NoiseFloorDb(), -60.0, 1.5);

    // Above 3 kHz a receiver's filter leaves much less noise; it is not the floor.
    WaterfallLevel filtered;
    for (int i = 0; i < 30; ++i) {
        auto line = Band{-50, {}, 0}.Line(rng);
        // Starts at bin 575, which leaves 449 of the 1024 bins at -85 dB; counting them would drag
        // the estimate down.
        for (int bin = static_cast<int>(3100 / kBinHz); bin < 1024; ++bin) {
            line[static_cast<std::size_t>(bin)] = LevelOf(-85);
        }
        filtered.Track(line, kRate);
    }
    EXPECT_NEAR(filtered.NoiseFloorDb(), -50.0, 1.5);
}

TEST(WaterfallLevel, OddLinesAndRatesLeaveTheFloorSound) {
    WaterfallLevel level;
    std::vector<float> silence(1024, 0.0f);
    level.Track({}, kRate);
    level.Track(silence, 0);
    EXPECT_FALSE(level.HasFloor()) << "nothing to measure";
    // At 400 Hz the 1024 bins reach only 200 Hz.
    level.Track(silence, 400);  // a band narrower than the floor's window: every bin
    ASSERT_TRUE(level.HasFloor());
    EXPECT_DOUBLE_EQ(level.NoiseFloorDb(), -90.0);
    std::vector<float> bad(1024, std::numeric_limits<float>::quiet_NaN());
    level.Track(bad, kRate);
    EXPECT_DOUBLE_EQ(level.NoiseFloorDb(), -90.0) << "a broken line is not taken";
    // NaN needs its own answer, because converting it to an integer is undefined and the result
    // indexes the palette.
    EXPECT_EQ(level.IndexFor(std::numeric_limits<float>::quiet_NaN()), 0);
    // The bin width follows the rate: 3 kHz spans 768 bins at 8000 Hz but 128 at 48000 Hz. A
    // single tracked line must already give a floor.
    for (int rate : {8000, 11025, 22050, 48000}) {
        WaterfallLevel r;
        std::mt19937 rng(5);
        std::vector<float> line(1024);
        std::uniform_real_distribution<double> jitter(-1.0, 1.0);
        for (float& v : line) {
            v = LevelOf(-30 + jitter(rng));
        }
        r.Track(line, rate);
        EXPECT_NEAR(r.NoiseFloorDb(), -30.0, 1.0) << rate;
    }
}

}  // namespace
}  // namespace varkona
