/*
 * Tests the FSK63 character code in three stages: the distances between its 17-bit words, the
 * symbol order the encoder makes of them, and the way back through the decoder. Encode and Decode
 * serve the last stage, passing a plain list of 0/1 symbols between them, so no audio or
 * demodulator is involved. Each call builds a fresh encoder or decoder, which keeps the runs
 * independent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "modem/RecordingOutputs.h"
#include "modem/codec/Fsk63Code.h"
#include "modem/codec/Fsk63Decoder.h"
#include "modem/codec/Fsk63Encoder.h"

namespace varkona {
namespace {

// Symbols (0/1) for `text` from the encoder, with idle words around it.
std::vector<int> Encode(const std::string& text, int idleWordsBefore, int idleWordsAfter) {
    Fsk63Encoder encoder;
    std::vector<int> symbols;
    const auto word = [&] {
        do {
            symbols.push_back(encoder.NextSymbol());
        } while (!encoder.CharacterDone());
    };
    for (int n = 0; n < idleWordsBefore; ++n) {
        word();
    }
    for (const char c : text) {
        encoder.LoadCharacter(static_cast<unsigned char>(c));
        word();
    }
    // The interleaver spreads a word over 49 symbols, so the last character's bits still come out
    // during the first two words after it.
    for (int n = 0; n < idleWordsAfter; ++n) {
        word();
    }
    return symbols;
}

std::string Decode(const std::vector<int>& symbols, std::size_t skip, bool inverted) {
    Fsk63Decoder decoder;
    test::RecordingCharacterOutput out;
    decoder.SetOutput(&out, 1);
    for (std::size_t n = skip; n < symbols.size(); ++n) {
        // Inversion swaps the sign of the soft value while its size stays 64000.
        const bool one = (symbols[n] != 0) != inverted;
        decoder.SymbolInput(0, 0, one ? 64000 : -64000);
    }
    EXPECT_TRUE(out.text.empty() || out.lastChannel == 1);
    return out.text;
}

TEST(Fsk63CodeTest, WordsAreSeventeenBitsAtLeastFiveApart) {
    int minDistance = 17;
    for (int a = 0; a < Fsk63Code::kSearchWords; ++a) {
        EXPECT_LT(Fsk63Code::Word(a), 1U << 17);
        for (int b = a + 1; b < Fsk63Code::kSearchWords; ++b) {
            minDistance =
                std::min(minDistance, std::popcount(Fsk63Code::Word(a) ^ Fsk63Code::Word(b)));
        }
    }
    EXPECT_EQ(minDistance, 5);
    EXPECT_EQ(Fsk63Code::Word(0), 0x19231U);
    EXPECT_EQ(Fsk63Code::Word(Fsk63Code::kIdleIndex), 0x0D1BBU);
    EXPECT_EQ(Fsk63Code::Word(259), 0x0D737U);
    EXPECT_EQ(Fsk63Code::Word(260), 0U);
}

TEST(Fsk63CodeTest, EncoderInterleavesEveryThirdSymbolAndAlternates) {
    Fsk63Encoder encoder;
    encoder.LoadCharacter('K');
    std::vector<int> plain;
    std::vector<int> doneAt;
    for (int n = 0; n < 49; ++n) {
        const int s = encoder.NextSymbol();
        ASSERT_TRUE(s == 0 || s == 1);
        plain.push_back(s ^ (n % 2 == 0 ? 1 : 0));  // the first symbol after a reset is inverted
        if (encoder.CharacterDone()) {
            doneAt.push_back(n);
        }
    }
    const std::uint32_t word = Fsk63Code::Word('K');
    for (int i = 0; i < 17; ++i) {
        // Bit i, lowest first, leaves at symbol 3 * i, so bit 16 goes out at n = 48 and the loop
        // above needs 49 symbols.
        EXPECT_EQ(plain[static_cast<std::size_t>(3 * i)], static_cast<int>((word >> i) & 1U)) << i;
    }
    // A word slot ends every 17 symbols; the idle word fills the next slots.
    EXPECT_EQ(doneAt, (std::vector<int>{16, 33}));
    const std::uint32_t idle = Fsk63Code::Word(Fsk63Code::kIdleIndex);
    for (int i = 0; i < 10; ++i) {
        // The idle word starts at symbol 17 and runs between the later bits of 'K': its bit 9 sits
        // at symbol 44, still within the 49 taken.
        EXPECT_EQ(plain[static_cast<std::size_t>(17 + 3 * i)], static_cast<int>((idle >> i) & 1U));
    }
}

TEST(Fsk63CodeTest, DecoderLocksAtAnyBitPhaseAndPolarity) {
    const std::string text = "Hello FSK63, 73!";
    // Skips of 0 to 16 cover each position within a 17-symbol word. The six x characters give the
    // decoder something to lock on before the compared text.
    const std::vector<int> symbols = Encode(std::string(6, 'x') + text, 4, 12);
    for (std::size_t skip = 0; skip < 17; ++skip) {
        for (const bool inverted : {false, true}) {
            const std::string out = Decode(symbols, skip, inverted);
            // Locked by the end: the text comes out whole and the idle words after it add nothing.
            ASSERT_GE(out.size(), text.size()) << skip;
            EXPECT_EQ(out.substr(out.size() - text.size()), text)
                << "skip " << skip << (inverted ? " inverted" : "");
        }
    }
}

}  // namespace
}  // namespace varkona
