#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace varkona {

// FIR filter with real taps on complex samples. The delay line is written twice, so every output
// is one contiguous dot product.
class ComplexFir {
public:
    ComplexFir() = default;
    explicit ComplexFir(std::vector<float> taps) { SetTaps(std::move(taps)); }

    // Takes the taps (oldest input first) and clears the delay line. Allocates; call at set-up
    // only.
    void SetTaps(std::vector<float> taps);

    // Filters one sample; allocates nothing.
    std::complex<float> Step(std::complex<float> x) {
        const std::size_t length = taps_.size();
        line_[pos_] = x;
        line_[pos_ + length] = x;
        pos_ = pos_ + 1 == length ? 0 : pos_ + 1;
        const std::complex<float>* s = line_.data() + pos_;
        float re = 0.0f;
        float im = 0.0f;
        for (std::size_t k = 0; k < length; ++k) {
            re += taps_[k] * s[k].real();
            im += taps_[k] * s[k].imag();
        }
        return {re, im};
    }

    // Filters in to out (out.size() >= in.size()); returns in.size().
    std::size_t Process(std::span<const std::complex<float>> in,
                        std::span<std::complex<float>> out);

    // Clears the delay line.
    void Reset();

    std::size_t Length() const { return taps_.size(); }

    // Taps of a low-pass: windowed (Blackman) sinc of `length` taps with the cut-off at
    // `cutoff` (a fraction of the sample rate), unit gain at DC.
    static std::vector<float> LowPass(std::size_t length, double cutoff);
    // Taps matched to a raised-cosine pulse of `length` samples, unit gain at DC.
    static std::vector<float> RaisedCosine(std::size_t length);

private:
    std::vector<float> taps_{1.0f};
    std::vector<std::complex<float>> line_{2};
    std::size_t pos_ = 0;
};

}  // namespace varkona
