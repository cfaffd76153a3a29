#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// The PSK31 Varicode for all 256 byte values, with the reverse (decoding) table and the encoder's
// register load values. Codes are held with their first-sent bit as the most significant 1:
// 'e' = 0b11, ' ' = 0b1, NUL = 0b1010101011. Every code starts and ends with 1 and has no "00".
// Entries 0..127 are the standard table; 128..255 are the shortest unused patterns in order of
// length, then value (10, 11 and 12 bits).
class VaricodeTable {
public:
    static constexpr int kReverseSize = 2047;

    // Builds every table. Safe to call more than once and from any thread; the accessors below
    // build on first use as well.
    static void Build();

    // The code of byte c (0..255).
    static std::uint16_t Code(int c);

    // The character whose code, without its final 1, is index (code / 2); 0 when no character
    // has that pattern. index must be below kReverseSize.
    static std::uint16_t Reverse(unsigned index);

    // Register load value for the encoder: two 0 bits, then the code, left-justified in 16 bits.
    static std::uint16_t EncoderLoad(int c);

private:
    struct Tables {
        std::array<std::uint16_t, 256> code{};
        std::array<std::uint16_t, kReverseSize> reverse{};
        std::array<std::uint16_t, 256> encoder{};
    };
    static const Tables& Get();
    static Tables Make();
};

}  // namespace varkona
