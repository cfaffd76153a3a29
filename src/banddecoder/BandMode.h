#pragma once

#include <string_view>

namespace varkona {

// The PSK modes the band decoder recognises.
enum class BandMode { Bpsk31, Bpsk63, Qpsk31 };

// "BPSK31", "BPSK63", "QPSK31".
std::string_view BandModeName(BandMode mode);
// "bpsk31", "bpsk63", "qpsk31".
std::string_view BandModeKey(BandMode mode);
// The symbol rate of `mode` in baud.
double BandModeBaud(BandMode mode);

}  // namespace varkona
