#pragma once

#include <cstddef>
#include <string_view>

namespace varkona::test {

// The edit distance between `sent` and the stretch of `received` that
// matches it best: what was decoded before and after the transmission (noise
// while a squelch closes, a stray lead-in character) costs nothing.
std::size_t CharacterErrors(std::string_view sent, std::string_view received);

// CharacterErrors over the length of `sent` (0 for an empty `sent`).
double CharacterErrorRate(std::string_view sent, std::string_view received);

}  // namespace varkona::test
