/*
 * Runs a FIR with real taps over blocks of complex samples and designs normalised tap sets for it.
 * SetTaps sizes the delay line that Step indexes, so taps, line and position change together. The
 * two designers keep no state; their result is meant to be passed to SetTaps.
 */
#include "modem/dsp/ComplexFir.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varkona {

void ComplexFir::SetTaps(std::vector<float> taps) {
    // An empty set becomes the single tap 1, a pass-through, because Step needs a length of at
    // least one.
    if (taps.empty()) {
        taps.push_back(1.0f);
    }
    taps_ = std::move(taps);
    line_.assign(2 * taps_.size(), {});
    pos_ = 0;
}

std::size_t ComplexFir::Process(std::span<const std::complex<float>> in,
                                std::span<std::complex<float>> out) {
    const std::size_t n = std::min(in.size(), out.size());
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = Step(in[i]);
    }
    return n;
}

void ComplexFir::Reset() {
    std::fill(line_.begin(), line_.end(), std::complex<float>{});
    pos_ = 0;
}

std::vector<float> ComplexFir::LowPass(std::size_t length, double cutoff) {
    length = std::max<std::size_t>(length, 2);
    std::vector<float> taps(length);
    const double mid = static_cast<double>(length - 1) / 2.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < length; ++k) {
        // With 5 taps t runs -2..2 and meets the sinc's limit, 2 * cutoff, at k = 2; an even
        // length never gives t = 0.
        const double t = static_cast<double>(k) - mid;
        const double sinc =
            t == 0.0 ? 2.0 * cutoff
                     : std::sin(2.0 * std::numbers::pi * cutoff * t) / (std::numbers::pi * t);
        const double u = static_cast<double>(k) / static_cast<double>(length - 1);
        const double w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * u) +
                         0.08 * std::cos(4.0 * std::numbers::pi * u);
        taps[k] = static_cast<float>(sinc * w);
        sum += sinc * w;
    }
    for (float& h : taps) {
        h = static_cast<float>(h / sum);
    }
    return taps;
}

std::vector<float> ComplexFir::RaisedCosine(std::size_t length) {
    length = std::max<std::size_t>(length, 2);
    std::vector<float> taps(length);
    double sum = 0.0;
    for (std::size_t k = 0; k < length; ++k) {
        // The half-sample offset keeps the end taps above zero: 4 taps give 0.146, 0.854, 0.854,
        // 0.146 before division by their sum, 2.
        const double x = (static_cast<double>(k) + 0.5) / static_cast<double>(length);
        const double h = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * x));
        taps[k] = static_cast<float>(h);
        sum += h;
    }
    for (float& h : taps) {
        h = static_cast<float>(h / sum);
    }
    return taps;
}

}  // namespace varkona
