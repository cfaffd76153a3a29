/*
 * Tests the varicode tables, the encoder and the decoder, first separately and then back to back.
 * A code starts and ends with 1 and has no two zeros in a row, so "00" can separate characters.
 * The encoder sends that separator before each code, and the decoder emits a character only when
 * the separator after it arrives. A final character therefore needs two more zero bits, which the
 * idle encoder supplies.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RecordingOutputs.h"
#include "modem/codec/VaricodeDecoder.h"
#include "modem/codec/VaricodeEncoder.h"
#include "modem/codec/VaricodeTable.h"

namespace varkona {
namespace {

int BitLength(unsigned v) {
    int n = 0;
    for (; v != 0; v >>= 1) {
        ++n;
    }
    return n;
}

// Slides a two-bit window up from the low end and stops at the top bit, so the zeros above it do
// not count. 0b1001 fails on its second step, where the low bits of 0b100 are 00.
bool HasNoDoubleZero(unsigned v) {
    for (; v > 1; v >>= 1) {
        if ((v & 3U) == 0) {
            return false;
        }
    }
    return true;
}

// Characters other than 0 and 1 are skipped, so test strings can be spaced for reading.
std::vector<int> Bits(const std::string& s) {
    std::vector<int> bits;
    for (char ch : s) {
        if (ch == '0' || ch == '1') {
            bits.push_back(ch - '0');
        }
    }
    return bits;
}

// A new decoder for each call keeps leftover bits of one case out of the next.
std::string Decode(const std::vector<int>& bits) {
    test::RecordingCharacterOutput out;
    VaricodeDecoder dec;
    dec.SetOutput(&out, 1);
    for (int b : bits) {
        dec.DecodeBit(b);
    }
    return out.text;
}

TEST(VaricodeTable, PinnedCodes) {
    const struct {
        int c;
        unsigned code;
    } cases[] = {
        {0, 0b1010101011},    {10, 0b11101},         {13, 0b11111},         {32, 0b1},
        {'e', 0b11},          {'t', 0b101},          {'E', 0b1110111},      {'~', 0b1011010111},
        {127, 0b1110110101},  {128, 0b1110111101},   {142, 0b1111111111},   {143, 0b10101010101},
        {231, 0b11111111111}, {232, 0b101010101011}, {255, 0b101101011011},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(VaricodeTable::Code(tc.c), tc.code) << "character " << tc.c;
    }
}

TEST(VaricodeTable, CodesAreValidDistinctAndOrdered) {
    std::set<unsigned> codes;
    std::set<unsigned> halves;
    int lengthCount[13] = {};
    for (int c = 0; c < 256; ++c) {
        const unsigned code = VaricodeTable::Code(c);
        ASSERT_EQ(code & 1U, 1U) << c;
        ASSERT_TRUE(HasNoDoubleZero(code)) << c;
        ASSERT_LE(BitLength(code), 12) << c;
        codes.insert(code);
        // All codes are odd, so halving loses nothing: the last bit is implied, and 12-bit codes
        // fit in indices up to 2047.
        halves.insert(code / 2);
        if (c >= 128) {
            ++lengthCount[BitLength(code)];
            // Order is required only within the upper half; 128 is skipped because its predecessor
            // belongs to the ASCII half.
            if (c > 128) {
                EXPECT_LT(VaricodeTable::Code(c - 1), code) << c;
            }
        }
    }
    EXPECT_EQ(codes.size(), 256U);
    EXPECT_EQ(halves.size(), 256U);
    // The three counts add up to 128, so no code in the upper half is shorter than 10 bits.
    EXPECT_EQ(lengthCount[10], 15);
    EXPECT_EQ(lengthCount[11], 89);
    EXPECT_EQ(lengthCount[12], 24);
    // The ASCII half uses every pattern of up to 9 bits: a typo in the table would break this.
    for (unsigned v = 1; v < 512; v += 2) {
        // Stepping by 2 visits only odd values, as each code ends in 1.
        if (HasNoDoubleZero(v)) {
            EXPECT_TRUE(codes.count(v) == 1) << "pattern " << v;
        }
    }
}

TEST(VaricodeTable, ReverseAndEncoderTables) {
    for (int c = 0; c < 256; ++c) {
        // The reverse table is indexed by half the code: 'e' is 0b11, so it is found at 1.
        EXPECT_EQ(VaricodeTable::Reverse(VaricodeTable::Code(c) / 2), c);
    }
    EXPECT_EQ(VaricodeTable::Reverse(2046), 0);  // unassigned
    EXPECT_EQ(VaricodeTable::Reverse(5000), 0);  // out of range
    // Two 0 bits, then the code left-justified.
    EXPECT_EQ(VaricodeTable::EncoderLoad('e'), 0b0011000000000000);
    EXPECT_EQ(VaricodeTable::EncoderLoad(' '), 0b0010000000000000);
    // The longest codes have 12 bits; with the two leading zeros they fill 14 of the 16, leaving
    // two zeros at the low end.
    EXPECT_EQ(VaricodeTable::EncoderLoad(255), 0b0010110101101100);
}

TEST(VaricodeEncoder, SendsTwoZerosThenTheCode) {
    VaricodeEncoder enc;
    std::vector<int> bits;
    for (int c : {'e', 't'}) {
        enc.LoadCharacter(c);
        while (!enc.CharacterDone()) {
            bits.push_back(enc.NextBit());
        }
    }
    EXPECT_EQ(bits, Bits("0 0 1 1 0 0 1 0 1"));
    // Idle: zeros, and values above 255 are ignored.
    enc.LoadCharacter(256);
    EXPECT_TRUE(enc.CharacterDone());
    EXPECT_EQ(enc.NextBit(), 0);
}

// An unassigned pattern inside the table decodes to character 0, whereas one beyond it gives no
// character: 0b1101111111111 / 2 = 3583 exceeds 2047. The "\xE7" literal is kept apart from "e"
// because e is a hex digit and would extend the escape.
TEST(VaricodeDecoder, DecodesBitStreams) {
    const struct {
        const char* bits;
        std::string expected;
    } cases[] = {
        {"000 0011 0010 1", "e"},        // 't' still waits for its "00"
        {"000 0011 0010 100", "et"},     // ... which then arrives
        {"0000 1 00000", " "},           // a lone 1 is a space
        {"1 0 1 0 0", "t"},              //
        {"1111111111111111 00", ""},     // overlong burst: index beyond the table
        {"0000000000000000000000", ""},  // idle
        {"11111111111 00 11 00",
         "\xE7"
         "e"},  // longest valid 11-bit code, then recovery
        {"1010101011 00", std::string(1, '\0')},
        {"101101011101 00", std::string(1, '\0')},  // unassigned 12-bit pattern
        {"1101111111111 00", ""},                   // 13 bits: beyond the table
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(Decode(Bits(tc.bits)), tc.expected) << tc.bits;
    }
}

TEST(VaricodeDecoder, EveryCharacterRoundTripsAndZeroRunCounts) {
    VaricodeEncoder enc;
    test::RecordingCharacterOutput out;
    VaricodeDecoder dec;
    dec.SetOutput(&out, 1);
    std::string sent;
    for (int c = 0; c < 256; ++c) {
        sent.push_back(static_cast<char>(c));
        enc.LoadCharacter(c);
        while (!enc.CharacterDone()) {
            dec.DecodeBit(enc.NextBit());
        }
    }
    // Character 255 is still waiting for its separator; the idle encoder's two zeros complete it.
    for (int i = 0; i < 2; ++i) {
        dec.DecodeBit(enc.NextBit());
    }
    EXPECT_EQ(out.text, sent);
    EXPECT_EQ(out.lastChannel, 1);
    // The code of 255 ends in 1, so only these two zeros count.
    EXPECT_EQ(dec.ZeroRun(), 2);
    for (int i = 0; i < 10; ++i) {
        dec.DecodeBit(0);
    }
    // Emitting a character does not restart the run, and further idle zeros lengthen it without
    // producing more characters.
    EXPECT_EQ(dec.ZeroRun(), 12);
    EXPECT_EQ(out.text.size(), 256U);
}

}  // namespace
}  // namespace varkona
