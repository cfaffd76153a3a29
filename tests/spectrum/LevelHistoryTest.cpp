#include "spectrum/LevelHistory.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace varkona {
namespace {

// Fills all 8 history lines so that every bin reads floorDb, except the
// given bins.
void FillHistory(LevelHistory& h, float floorDb, std::vector<std::pair<int, float>> peaks = {}) {
    std::vector<float> line(kSpectrumBins, (floorDb + 90.0f) / 20.0f);
    for (auto [bin, db] : peaks) {
        line[static_cast<std::size_t>(bin)] = (db + 90.0f) / 20.0f;
    }
    for (int i = 0; i < LevelHistory::kLines; ++i) {
        h.StoreLine(line, kSpectrumBins);
    }
}

TEST(LevelHistory, LevelIsTheMeanOfEightLines) {
    LevelHistory h;
    EXPECT_EQ(h.LevelAt(100), 0.0f);  // a new history reads 0 dB
    std::vector<float> line(kSpectrumBins, 0.0f);
    line[100] = 2.0f;  // -> -50 dB
    h.StoreLine(line, kSpectrumBins);
    EXPECT_FLOAT_EQ(h.LevelAt(100), -50.0f / 8.0f);
    EXPECT_EQ(h.WriteOffset(), 1024);
    EXPECT_EQ(h.LevelAt(-1), kSilenceLevelDb);
    EXPECT_EQ(h.LevelAt(1024), kSilenceLevelDb);
}

TEST(LevelHistory, NarrowDisplayLeavesBinsBeyondItsWidthStale) {
    LevelHistory h;
    FillHistory(h, -20.0f);
    std::vector<float> quiet(kSpectrumBins, 0.0f);
    for (int i = 0; i < LevelHistory::kLines; ++i) {
        h.StoreLine(quiet, 500);
    }
    EXPECT_FLOAT_EQ(h.LevelAt(499), -90.0f);
    EXPECT_FLOAT_EQ(h.LevelAt(500), -20.0f);
}

TEST(LevelHistory, AmplitudeInterpolatesLinearly) {
    LevelHistory h;
    FillHistory(h, -90.0f, {{200, -70.0f}, {201, -50.0f}});
    EXPECT_FLOAT_EQ(h.AmplitudeAt(200.0), 10.0f);
    EXPECT_FLOAT_EQ(h.AmplitudeAt(201.0), 100.0f);
    EXPECT_FLOAT_EQ(h.AmplitudeAt(200.25), 32.5f);
}

// A 40 dB peak over a flat floor must read as exactly 40 dB at the edges of
// the measured range at every rate the program accepts: any index reaching
// outside 0..1023 would change the noise mean.
TEST(LevelHistory, MeasuresAtRangeEdgesStayInsideTheBins) {
    for (int rate = 7000; rate <= 12000; rate += 125) {
        for (int bin : {50, 975}) {
            LevelHistory h;
            FillHistory(h, -60.0f, {{bin, -20.0f}});
            for (bool bpsk63 : {false, true}) {
                EXPECT_FLOAT_EQ(h.SignalToNoiseAt(bin, rate, bpsk63), 40.0f)
                    << rate << " " << bin << " " << bpsk63;
            }
            const CursorMeasurement m = h.CursorMeasure(bin, rate);
            EXPECT_TRUE(m.inRange);
            EXPECT_FLOAT_EQ(m.signalLevel, -20.0f);
            EXPECT_FLOAT_EQ(m.signalToNoise, 40.0f) << rate << " " << bin;
            EXPECT_FLOAT_EQ(m.noise, -60.0f);
            EXPECT_FLOAT_EQ(m.imd, 40.5f);
        }
    }
}

TEST(LevelHistory, SignalToNoiseSeesPeaksWithinItsWindowOnly) {
    const int rate = 11025;  // peak window 3 bins, noise 3..7 bins away
    LevelHistory h;
    FillHistory(h, -60.0f, {{400, -19.5f}});
    EXPECT_FLOAT_EQ(h.SignalToNoiseAt(402, rate, false), 41.0f);  // trunc(-19.5) = -19
    // Out of the peak window, the peak raises the noise mean instead.
    EXPECT_NEAR(h.SignalToNoiseAt(404, rate, false), -4.05f, 1e-4f);
    // BPSK63 doubles both windows (peak 6 bins, noise 6..14 bins away).
    EXPECT_FLOAT_EQ(h.SignalToNoiseAt(405, rate, true), 41.0f);
}

TEST(LevelHistory, SignalToNoiseOutsideTheBinsReadsNoSignal) {
    LevelHistory h;
    FillHistory(h, -60.0f, {{3, -10.0f}, {1020, -10.0f}});
    EXPECT_EQ(h.SignalToNoiseAt(3, 11025, false), 0.0f);
    EXPECT_EQ(h.SignalToNoiseAt(1020, 11025, false), 0.0f);
    EXPECT_EQ(h.SignalToNoiseAt(-5, 11025, false), 0.0f);
}

TEST(LevelHistory, CursorMeasureOutsideRangeIsZeroAndImdSeesSideTones) {
    LevelHistory h;
    FillHistory(h, -80.0f, {{49, -10.0f}, {976, -10.0f}, {500, -20.0f}, {509, -45.0f}});
    EXPECT_FALSE(h.CursorMeasure(49, 11025).inRange);
    EXPECT_EQ(h.CursorMeasure(976, 11025).signalLevel, 0.0f);
    // Third-order products 43..55 Hz away: bins 8..10 at 11025 Hz.
    const CursorMeasurement m = h.CursorMeasure(500, 11025);
    EXPECT_FLOAT_EQ(m.imd, 25.5f);
    EXPECT_FLOAT_EQ(m.signalToNoise, 60.0f);
}

}  // namespace
TEST(LevelHistory, BinsFarOutsideTheSpectrumMeasureNothing) {
    LevelHistory h;
    for (const int bin :
         {std::numeric_limits<int>::min(), std::numeric_limits<int>::min() + 5, -1, 4096,
          std::numeric_limits<int>::max() - 5, std::numeric_limits<int>::max()}) {
        EXPECT_EQ(h.SignalToNoiseAt(bin, 11025, false), 0.0f) << bin;
        EXPECT_EQ(h.SignalToNoiseAt(bin, 11025, true), 0.0f) << bin;
    }
}

}  // namespace varkona
