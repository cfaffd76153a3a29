#pragma once

#include <cstdint>
#include <vector>

namespace varkona {

// Symmetric low-pass FIR whose coefficients are computed at run time (windowed sinc, 2M + 1
// taps). DC gain is one half; delay M + 1 inputs.
class DesignedFir {
public:
    DesignedFir() = default;
    DesignedFir(int halfLength, double cutoff) { Design(halfLength, cutoff); }

    // Computes the M + 1 coefficients for half-length M (>= 1) and cut-off fc (fraction of the
    // input rate, 0..0.5), sizes the delay line and resets it. Allocates; call at set-up only.
    void Design(int halfLength, double cutoff);

    // Clears the delay line.
    void Reset();

    // Filters one input and returns one output. Each output uses the inputs up to the previous
    // call. Must not be called before Design.
    std::int32_t Filter(std::int32_t x);

    int HalfLength() const { return m_; }
    const std::vector<std::int16_t>& Coefficients() const { return c_; }

private:
    int m_ = 0;
    int centre_ = 0;
    std::vector<std::int16_t> c_;
    std::vector<std::int32_t> d_;
};

}  // namespace varkona
