#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "banddecoder/BandMode.h"

namespace varkona::test {

// One signal of a synthesized band.
struct BandSignalSpec {
    BandMode mode = BandMode::Bpsk31;
    bool inverted = false;
    double frequency = 1000.0;  // Hz at the start
    double snrDb = 0.0;         // against the noise in a 3 kHz bandwidth
    double startSeconds = 0.0;
    double driftHzPerSecond = 0.0;
    std::string text;
    int idleBefore = 40;  // symbols of idle before and after the text
    int idleAfter = 60;
};

// A band recording: the signals, each at its SNR, over white Gaussian noise of `noiseRms`
// (seeded), `seconds` long at least (longer when a signal runs past that).
std::vector<std::int16_t> MakeBand(const std::vector<BandSignalSpec>& band, double seconds,
                                   unsigned seed, int sampleRate = 11025, double noiseRms = 300.0);

// Seconds a signal's transmission lasts.
double SignalSeconds(const BandSignalSpec& signal);

}  // namespace varkona::test
