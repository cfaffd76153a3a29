/*
 * Pins the CI-V frequency frames byte for byte, along with the steps that feed them: kHz to whole
 * hertz, and the address and baud rate read from dialog text. Unusable input gives zero or a
 * fallback value, not an error.
 */
#include "rig/CivFrame.h"

#include <gtest/gtest.h>

namespace varkona {
namespace {

TEST(CivFrameTest, FramesAreByteExact) {
    struct Case {
        std::uint8_t address;
        float khz;
        std::vector<std::uint8_t> frame;
    };
    // The frequency is packed two decimal digits to a byte, lowest pair first: 14070000 Hz gives
    // 00 00 07 14 00. Address 0x04 gets four such bytes instead of five, so 144 MHz loses its
    // leading 1 there.
    const Case cases[] = {
        {0x04, 14070.0f, {0xFE, 0xFE, 0x04, 0xE0, 0x05, 0x00, 0x00, 0x07, 0x14, 0xFD}},
        {0x58, 14070.0f, {0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00, 0x00, 0x07, 0x14, 0x00, 0xFD}},
        {0x58, 144000.0f, {0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00, 0x00, 0x00, 0x44, 0x01, 0xFD}},
        {0x04, 144000.0f, {0xFE, 0xFE, 0x04, 0xE0, 0x05, 0x00, 0x00, 0x00, 0x44, 0xFD}},
        {0x58, 1838.0f, {0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00, 0x80, 0x83, 0x01, 0x00, 0xFD}},
        // 7040.5 kHz: the 500 Hz lands in the second byte's low nibble.
        {0x5c, 7040.5f, {0xFE, 0xFE, 0x5C, 0xE0, 0x05, 0x00, 0x05, 0x04, 0x07, 0x00, 0xFD}},
    };
    for (const auto& c : cases) {
        // The cast prints the address as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(BuildCivFrequencyFrame(c.address, CivHertzFromKhz(c.khz)), c.frame)
            << "address " << int(c.address) << " kHz " << c.khz;
    }
}

TEST(CivFrameTest, HertzRoundsHalfUpAndRejectsNothing) {
    EXPECT_EQ(CivHertzFromKhz(14070.0f), 14070000u);
    // 0.0005 kHz is half a hertz and rounds up to 1.
    EXPECT_EQ(CivHertzFromKhz(0.0005f), 1u);
    EXPECT_EQ(CivHertzFromKhz(0.0f), 0u);
    EXPECT_EQ(CivHertzFromKhz(-5.0f), 0u);
    EXPECT_EQ(CivHertzFromKhz(std::numeric_limits<float>::quiet_NaN()), 0u);
}

TEST(CivFrameTest, DialogTextsParseLikeTheDialogReadsThem) {
    // Leading hex digits are read, so "5c" is 5 * 16 + 12 = 92; the second argument is returned
    // when there are none.
    EXPECT_EQ(ParseCivAddress("5c   IC756PRO", 4), 92);
    EXPECT_EQ(ParseCivAddress("7", 4), 7);
    EXPECT_EQ(ParseCivAddress("58   IC706mk2G", 4), 0x58);
    EXPECT_EQ(ParseCivAddress("123", 4), 0x12);  // two digits at most
    EXPECT_EQ(ParseCivAddress("IC735", 0x26), 0x26);
    EXPECT_EQ(ParseCivAddress("", 0x26), 0x26);
    EXPECT_EQ(ParseBaudText("9600"), 9600);
    EXPECT_EQ(ParseBaudText("19200 baud"), 19200);
    EXPECT_EQ(ParseBaudText("fast"), 1200);
    EXPECT_EQ(ParseBaudText("0"), 1200);
    // The result is the entry's index in the list, or -1 when no entry starts with the text.
    EXPECT_EQ(FindEntryWithPrefix(CivModelList(), "5c"), 35);
    EXPECT_EQ(FindEntryWithPrefix(CivModelList(), "04"), 0);
    EXPECT_EQ(FindEntryWithPrefix(CivBaudList(), "9600"), 3);
    EXPECT_EQ(FindEntryWithPrefix(CivBaudList(), "300"), -1);
}

}  // namespace
}  // namespace varkona
