#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varkona::test {

// Parameters of a synthesized PSK signal.
struct PskSignalOptions {
    int sampleRate = 11025;
    double frequency = 1000.0;  // Hz
    double baud = 31.25;
    double amplitude = 8000.0;      // peak, in sample units
    double startPhase = 0.3;        // radians
    double snrDb = 1000.0;          // in a 3 kHz bandwidth, against the signal's mean power
    unsigned seed = 1;              // for the noise
    double driftHzPerSecond = 0.0;  // the carrier moves at this rate from `frequency`
};

// Absolute carrier phase per symbol, in quarter turns, for BPSK: Varicode of text, with idle
// (reversals) before and after.
std::vector<int> BpskPhases(const std::string& text, int idleBefore = 40, int idleAfter = 40);

// The same for QPSK through the convolutional encoder.
std::vector<int> QpskPhases(const std::string& text, bool inverted, int idleBefore = 40,
                            int idleAfter = 60);

// Audio for a phase sequence: each symbol boundary moves between the two phase vectors with a
// raised-cosine weight, as a PSK31 transmitter does; noise is seeded Gaussian.
std::vector<std::int16_t> SynthesizePsk(const std::vector<int>& quarterTurns,
                                        const PskSignalOptions& options);

// BPSK audio decoded by the program's own receiver tuned to `frequency`, as the
// bytes the far end's screen would be given (backspaces, line breaks and all).
std::string DecodeBpsk(const std::vector<std::int16_t>& audio, int sampleRate, double frequency,
                       double baud = 31.25);

// Seeded white Gaussian noise with the given RMS, in sample units.
std::vector<std::int16_t> GaussianNoise(std::size_t samples, double rms, unsigned seed);

}  // namespace varkona::test
