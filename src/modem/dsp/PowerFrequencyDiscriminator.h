#pragma once

#include <array>
#include <complex>
#include <cstddef>

namespace varkona {

// Frequency discriminator for a phase-modulated signal: raises the signal to the power `order`
// (2 strips BPSK's modulation, 4 QPSK's) and averages the turn of that power over a short lag.
// Within a symbol the lag product is free of the data whatever the order, so it measures even
// where the power's mean is not; the modulation sidebands lie symmetric about `order` times the
// error and do not bias it. Reach: +-rate / (2 x order x lag).
class PowerFrequencyDiscriminator {
public:
    static constexpr std::size_t kMaxLag = 64;

    // order 2 or 4; lag in samples (1..kMaxLag); weight: the averaging's share per sample.
    void Configure(int order, std::size_t lag, double weight);
    void SetWeight(double weight) { weight_ = weight; }

    // Takes one sample; allocates nothing.
    void Step(std::complex<double> x);

    // The averaged frequency error in cycles per sample (multiply by the sample rate for Hz).
    double CyclesPerSample() const;
    // 0..1: how steady the averaged turn is (1: a clean signal, near 0: noise).
    double Coherence() const { return magnitude_ > 0.0 ? std::abs(turn_) / magnitude_ : 0.0; }

    void Reset();

private:
    int order_ = 2;
    std::size_t lag_ = 4;
    double weight_ = 1.0 / 64.0;
    std::array<std::complex<double>, kMaxLag> powered_{};
    std::size_t pos_ = 0;
    std::complex<double> turn_{};
    double magnitude_ = 0.0;
};

}  // namespace varkona
