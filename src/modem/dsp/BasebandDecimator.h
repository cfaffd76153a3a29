#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varkona {

// Mixes real audio down to complex baseband with a numerically controlled oscillator and
// decimates it by an integer factor through a windowed-sinc low-pass. Floating point; the
// oscillator frequency may change between any two calls.
class BasebandDecimator {
public:
    // sampleRate in Hz, factor >= 1, cutoffHz: the low-pass's -6 dB point, taps: filter length
    // (a multiple of the factor works best).
    void Configure(int sampleRate, int factor, double cutoffHz, int taps);

    // Oscillator frequency in Hz; the audio at this frequency comes out at 0 Hz.
    void SetFrequency(double hz);
    double Frequency() const { return frequency_; }

    // Mixes and filters up to in.size() samples and writes one output per `factor` inputs, at
    // most out.size(). Returns the number of outputs; stops consuming input once out is full,
    // so feed it SamplesToNextOutput() samples to get exactly one output.
    std::size_t Process(std::span<const std::int16_t> in, std::span<std::complex<float>> out,
                        std::size_t& consumed);
    // Inputs still needed before the next output (1..factor).
    int SamplesToNextOutput() const { return factor_ - count_; }

    // Clears the delay line and the oscillator phase.
    void Reset();

    int Factor() const { return factor_; }
    int OutputRate() const { return sampleRate_ / factor_; }

private:
    int sampleRate_ = 11025;
    int factor_ = 1;
    double frequency_ = 0.0;
    std::vector<float> taps_;
    // Mixed samples, written twice (at i and i + length) so the newest `length` are contiguous.
    std::vector<std::complex<float>> line_;
    std::size_t pos_ = 0;
    int count_ = 0;
    std::complex<double> phasor_{1.0, 0.0};
    std::complex<double> step_{1.0, 0.0};
    int renormalise_ = 0;
};

}  // namespace varkona
