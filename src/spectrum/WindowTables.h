#pragma once

#include <array>

namespace varkona {

// The raised-cosine quarter table: T[k] = (1 - cos(pi k / 32768)) / 2 for
// k = 0..16384. Hann(p) for a 16-bit phase p is read from it.
const std::array<double, 16385>& RaisedCosineTable();

// Hann weight for a 16-bit phase p (0..65535), built from the quarter table.
double HannAtPhase(unsigned p);

// Blackman-Nuttall weights for i = 0..2048 (period 2048).
const std::array<double, 2049>& BlackmanNuttallTable();

}  // namespace varkona
