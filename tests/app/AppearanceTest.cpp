/*
 * Checks the rules behind the look of the text views and the personal data: which colour each view
 * gets, how font values survive the settings file, how point sizes become heights, and how a call
 * becomes a CW identification. The colour and size rules are pure functions fed from tables of
 * cases. The font and station tests write a real ini file in a temporary folder, change it through
 * a SettingsStore and then look at the file again.
 */
#include "app/Appearance.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "app/MainSettings.h"
#include "base/SettingsStore.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Gives each field a number of its own, so a result shows which field it was taken from.
TextViewColours Distinct() {
    TextViewColours c;
    c.rxFontColorT = 1;
    c.rxFontColorB = 2;
    c.txFontColor = 3;
    c.rxBgColor = 4;
    c.rx2BgColor = 5;
    c.txBgColor = 6;
    return c;
}

TEST(Appearance, TextColoursFollowTheTransmittingChannel) {
    using enum SoundState;
    struct Case {
        bool swapped;
        SoundState soundState;
        int first, second;
    };
    // Only Transmit brings in the sent colour 3, and the swap decides where: unswapped it replaces
    // 1 in the first view, swapped it replaces 2 in the second. In Off and Receive the swap
    // changes nothing.
    const Case cases[] = {
        {false, Off, 1, 2}, {false, Receive, 1, 2}, {false, Transmit, 3, 2},
        {true, Off, 1, 2},  {true, Receive, 1, 2},  {true, Transmit, 1, 3},
    };
    for (const Case& c : cases) {
        const ViewColourSet v = TextColoursFor(Distinct(), c.swapped, c.soundState);
        EXPECT_EQ(v.first, c.first) << c.swapped << ' ' << static_cast<int>(c.soundState);
        EXPECT_EQ(v.second, c.second) << c.swapped << ' ' << static_cast<int>(c.soundState);
        EXPECT_EQ(v.transmit, 3);
    }
}

// Unlike the text colours, the backgrounds do not depend on the sound state: the swap alone
// exchanges 4 and 5, and the transmit pane keeps 6.
TEST(Appearance, ActiveBackgroundMovesWithTheTransmitSwap) {
    const ViewColourSet a = BackgroundsFor(Distinct(), false);
    EXPECT_EQ(a.first, 4);
    EXPECT_EQ(a.second, 5);
    EXPECT_EQ(a.transmit, 6);
    const ViewColourSet b = BackgroundsFor(Distinct(), true);
    EXPECT_EQ(b.first, 5);
    EXPECT_EQ(b.second, 4);
    EXPECT_EQ(b.transmit, 6);
}

TEST(Appearance, FontKeysRoundTripAndMaskBytes) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    WriteFile(ini, "[Font]\nHeight=-16\nWeight=700\n");
    {
        SettingsStore store(ini);
        // No face name: the numbers are not even read.
        EXPECT_EQ(ReadFontKeys(store), FontKeys{});
    }
    FontKeys k;
    k.faceName = "DejaVu Sans Mono";
    k.height = -16;
    k.weight = 700;
    k.italic = 1;
    k.pitchAndFamily = kFixedPitch | kFamilyModern;
    {
        SettingsStore store(ini);
        ASSERT_TRUE(WriteFontKeys(store, k));
        EXPECT_EQ(ReadFontKeys(store), k);
    }
    const std::string text = ReadFile(ini);
    // All fourteen keys, the face name last.
    for (const char* key :
         {"Height=-16", "Width=0", "Escapement=0", "Orientation=0", "Weight=700", "Italic=1",
          "Underline=0", "StrikeOut=0", "CharSet=0", "OutPrecision=0", "ClipPrecision=0",
          "Quality=0", "PitchAndFamily=49", "FaceName=DejaVu Sans Mono"}) {
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    EXPECT_GT(text.find("FaceName="), text.find("PitchAndFamily="));

    // Hand-edited values: the bytes are masked, the integers kept, junk reads 0.
    WriteFile(ini,
              "[Font]\nFaceName=Courier\nHeight=-20\nWidth=-3\nWeight=x\nItalic=257\n"
              "CharSet=-1\nQuality=300\n");
    SettingsStore store(ini);
    // Byte fields keep the low eight bits: 257 becomes 1, -1 becomes 255 and 300 becomes 300 - 256
    // = 44. PitchAndFamily is absent from the file and reads as 0.
    const FontKeys r = ReadFontKeys(store);
    EXPECT_EQ(r.faceName, "Courier");
    EXPECT_EQ(r.height, -20);
    EXPECT_EQ(r.width, -3);
    EXPECT_EQ(r.weight, 0);
    EXPECT_EQ(r.italic, 1);
    EXPECT_EQ(r.charSet, 255);
    EXPECT_EQ(r.quality, 44);
    EXPECT_EQ(r.pitchAndFamily, 0);
}

TEST(Appearance, FontKeysReportAFileThatCannotBeWritten) {
    SettingsStore store{std::filesystem::path()};  // refuses writes
    FontKeys k;
    k.faceName = "Courier";
    EXPECT_FALSE(WriteFontKeys(store, k));
}

TEST(Appearance, HeightIsTheCharacterHeightAt96Dpi) {
    struct Case {
        double points;
        std::int32_t height;
    };
    // The height is points * 96 / 72, negated: 10.5 points give -14. For 0.2 points the product is
    // about 0.27, which is held at -1 so that a positive size never turns into 0, while zero and
    // negative sizes do give 0.
    const Case cases[] = {{12, -16}, {9, -12}, {10.5, -14}, {0.2, -1}, {0, 0}, {-3, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(HeightFromPoints(c.points), c.height) << c.points;
    }
    EXPECT_DOUBLE_EQ(PointsFromHeight(-16), 12.0);
    EXPECT_DOUBLE_EQ(PointsFromHeight(16), 12.0);  // a cell height, taken alike
    EXPECT_DOUBLE_EQ(PointsFromHeight(0), 0.0);
    // INT_MIN has no positive counterpart in int, so taking its absolute value as an int would
    // overflow.
    EXPECT_GT(PointsFromHeight(INT_MIN), 0.0);
}

TEST(Appearance, PersonalDataGoesToTheStationSettings) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    WriteFile(ini, "[Station]\nCall=G4XYZ\nFastCwId=7\n");
    {
        SettingsStore store(ini);
        MainSettings s(store);
        PersonalData d = ReadPersonalData(s);
        EXPECT_EQ(d.call, "G4XYZ");
        EXPECT_EQ(d.cwId, "de G4XYZ sk");  // the setting's default
        EXPECT_FALSE(d.useCwId);
        EXPECT_EQ(d.fastCwId, 0);  // the transmitter sends anything but 1 fast
        d.call = "N0CALL";
        d.name = "Ann";
        d.qth = "Lyon";
        d.cwId = "de N0CALL/p sk";
        d.useCwId = true;
        d.fastCwId = 1;
        StorePersonalData(s, d);
        EXPECT_EQ(ReadPersonalData(s), d);
    }
    // The first store is gone here, so a second one has to find the values in the file.
    SettingsStore store(ini);
    MainSettings s(store);
    EXPECT_EQ(s.call.Get(), "N0CALL");
    EXPECT_EQ(s.qth.Get(), "Lyon");
    EXPECT_EQ(s.cwId.Get(), "de N0CALL/p sk");
    EXPECT_TRUE(s.useCwId);
    EXPECT_EQ(s.fastCwId, 1);
}

// The call is inserted unchanged, without upper-casing, and an empty call leaves both spaces
// around it.
TEST(Appearance, CwIdFollowsTheCallAsTyped) {
    EXPECT_EQ(CwIdForCall("N0CALL"), "de N0CALL sk");
    EXPECT_EQ(CwIdForCall("dl/g4abc"), "de dl/g4abc sk");
    EXPECT_EQ(CwIdForCall(""), "de  sk");
}

}  // namespace
}  // namespace varkona
