#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// The FSK63 block code: one 17-bit word per character (0..255) plus an idle word. Bit 0 of a
// word goes on the air first; any two words differ in at least 5 bits.
struct Fsk63Code {
    static constexpr int kBits = 17;
    // Words the receiver correlates against (0..259); 0..255 are characters.
    static constexpr int kSearchWords = 260;
    // Indices the encoder accepts; words from kSearchWords up are never sent and read as 0.
    static constexpr int kIndexLimit = 328;
    static constexpr int kIdleIndex = 258;

    // The known words, index 0..259.
    static const std::array<std::uint32_t, kSearchWords> kWords;

    // The word for an index; 0 outside 0..259.
    static std::uint32_t Word(int index) {
        return index >= 0 && index < kSearchWords ? kWords[static_cast<std::size_t>(index)] : 0U;
    }
};

}  // namespace varkona
