/*
 * Checks the band table and the rules that tie a band to its place in the band list. A table
 * starts with built-in values, takes over what the ini file holds under keys numbered by band
 * index, and writes them back. The band switch mode decides which bands are listed: 0 lists the
 * whole table, 1 four bands and 2 two bands. List positions and band indexes are therefore
 * different numbers except in mode 0, and the later tests check the conversions between them.
 */
#include "app/Bands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace varkona {
namespace {

TEST(BandsTest, LoadTakesDefaultsAndReadsGarbageAsZero) {
    test::TempDir dir;
    const auto file = dir.Path() / "Varkona.ini";
    std::ofstream(file) << "[Pages]\nName3=30 metres\nFq3=10142.25\nFq4=abc\nSpectrumOption3=1\n";
    SettingsStore store(file);
    BandTable table;
    table.Load(store);
    EXPECT_EQ(table.At(0).name, "160m");
    EXPECT_FLOAT_EQ(table.At(0).spectrumStart, 1838.0f);
    EXPECT_EQ(table.At(3).name, "30 metres");
    EXPECT_FLOAT_EQ(table.At(3).spectrumStart, 10142.25f);
    EXPECT_EQ(table.At(3).spectrumOption, FrequencyMode::UpperSideband);
    EXPECT_EQ(table.At(4).spectrumStart, 0.0f);  // "abc": no CI-V frame will go out
    EXPECT_EQ(table.At(10).name, "2m");
    // Comparing addresses shows that At returns a reference into the table and that an index past
    // the end lands on entry 0.
    EXPECT_EQ(&table.At(42), &table.At(0));
}

TEST(BandsTest, SaveWritesSixDecimalsAndReadsBack) {
    test::TempDir dir;
    const auto file = dir.Path() / "Varkona.ini";
    BandTable table;
    // A float holds 7040.5 exactly, so the six decimals in the file carry no rounding error.
    table.At(2).spectrumStart = 7040.5f;
    table.At(2).spectrumOption = FrequencyMode::LowerSideband;
    {
        SettingsStore store(file);
        ASSERT_TRUE(table.Save(store));
        EXPECT_EQ(store.ReadRaw("Pages", "Fq2"), "7040.500000");
        EXPECT_EQ(store.ReadRaw("Pages", "Fq10"), "144000.000000");
        EXPECT_EQ(store.ReadRaw("Pages", "SpectrumOption2"), "2");
    }
    SettingsStore again(file);
    BandTable loaded;
    loaded.Load(again);
    EXPECT_FLOAT_EQ(loaded.At(2).spectrumStart, 7040.5f);
    EXPECT_EQ(loaded.At(2).spectrumOption, FrequencyMode::LowerSideband);
}

TEST(BandsTest, ListPositionsFollowTheBandSwitchMode) {
    struct Case {
        int fourband, bandIndex, position;
    };
    // Mode 1 lists the indexes 1, 4, 6 and 8 at positions 0 to 3, and mode 2 lists only 1 and 4.
    // An index that is not listed gives position 0, as 8 does in mode 2.
    const Case cases[] = {{0, 7, 7}, {1, 1, 0}, {1, 4, 1}, {1, 6, 2}, {1, 8, 3},
                          {1, 2, 0}, {2, 1, 0}, {2, 4, 1}, {2, 8, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(BandPositionOfIndex(c.fourband, c.bandIndex), c.position)
            << c.fourband << "/" << c.bandIndex;
    }
    EXPECT_EQ(BandIndexAtPosition(1, 3), 8);
    // Mode 1 ends at position 3, so 4 is outside the list and gives index 0, as a negative
    // position does.
    EXPECT_EQ(BandIndexAtPosition(1, 4), 0);
    EXPECT_EQ(BandIndexAtPosition(2, -1), 0);
    EXPECT_EQ(BandIndexAtPosition(0, 10), 10);
}

TEST(BandsTest, ApplyInFourBandModeKeepsAnUnlistedBandIndex) {
    BandTable table;
    table.At(2).spectrumOption = FrequencyMode::UpperSideband;
    const auto r = ComputeBandApply(table, 1, 2);
    EXPECT_EQ(r.listNames, (std::vector<std::string>{"80m", "20m", "15m", "10m"}));
    EXPECT_EQ(r.position, 0);  // 80m shown selected; the band itself stays 40m
    EXPECT_EQ(r.freqMode, FrequencyMode::UpperSideband);
    EXPECT_FLOAT_EQ(r.spectrumStart, 7070.0f);
    EXPECT_EQ(ComputeBandApply(table, 0, 10).listNames.size(), 11u);
    // The mode passed in counts, not the one stored for the band, which is UpperSideband here.
    EXPECT_FLOAT_EQ(BandStartOffset(table, 2, FrequencyMode::LowerSideband), 7070.0f);
    EXPECT_FLOAT_EQ(BandStartOffset(table, 2, FrequencyMode::Tone), 0.0f);
}

TEST(BandsTest, BandSwitchTogglesMoveToAListedBand) {
    // The braces hold the switch mode and the band index. Switching a mode on moves an unlisted
    // band to index 4, while a listed one stays; switching it off returns to mode 0.
    EXPECT_EQ(ToggleFourBandSwitch({0, 2}).fourband, 1);
    EXPECT_EQ(ToggleFourBandSwitch({0, 2}).bandIndex, 4);
    EXPECT_EQ(ToggleFourBandSwitch({2, 6}).bandIndex, 6);
    EXPECT_EQ(ToggleFourBandSwitch({1, 2}).fourband, 0);
    EXPECT_EQ(ToggleFourBandSwitch({1, 2}).bandIndex, 2);
    EXPECT_EQ(ToggleTwoBandSwitch({1, 6}).fourband, 2);
    EXPECT_EQ(ToggleTwoBandSwitch({1, 6}).bandIndex, 4);
    EXPECT_EQ(ToggleTwoBandSwitch({0, 1}).bandIndex, 1);
    EXPECT_EQ(ToggleTwoBandSwitch({2, 1}).fourband, 0);
}

}  // namespace
}  // namespace varkona
