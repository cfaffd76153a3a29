#pragma once

#include <cstdint>
#include <vector>

#include "support/BandRecording.h"

namespace varkona::bench {

// A busy band of `count` signals (BPSK31, BPSK63, QPSK31 in turn, -9 to +12 dB, 150 Hz apart
// from 300 Hz, starting within the first ten seconds, some drifting), each sending QSO text
// for most of `seconds`.
std::vector<test::BandSignalSpec> BusyBandSignals(int count, double seconds);
std::vector<std::int16_t> BusyBand(int count, double seconds, unsigned seed);

}  // namespace varkona::bench
