#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// Morse elements for each character code, sent in the CW identification.
// The elements sit least significant bit first (0 = dot, 1 = dash) below a
// leading 1 that marks the end: 1 alone has no elements (sent as a gap),
// 6 (binary 110) is dot, dash ('A'). Lower case letters share the upper-case
// codes; codes 128-175 and 224-239 are the Cyrillic letters of code page 866
// in Russian Morse.
extern const std::array<std::uint8_t, 256> kMorseTable;

}  // namespace varkona
