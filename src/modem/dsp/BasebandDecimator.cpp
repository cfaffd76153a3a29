/*
 * Shifts a chosen audio frequency to 0 Hz, low-pass filters the result and keeps one filtered
 * value per factor_ inputs. Configure must run before Process because it sizes the taps and the
 * delay line. Delay line, oscillator phase and input count persist between Process calls, so a
 * stream may be split into blocks of any size.
 */
#include "modem/dsp/BasebandDecimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varkona {

void BasebandDecimator::Configure(int sampleRate, int factor, double cutoffHz, int taps) {
    sampleRate_ = std::max(sampleRate, 1);
    factor_ = std::max(factor, 1);
    const int n = std::max(taps, 1);
    taps_.assign(static_cast<std::size_t>(n), 0.0f);
    const double fc = cutoffHz / sampleRate_;
    const double mid = (n - 1) / 2.0;
    double sum = 0.0;
    std::vector<double> h(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double t = k - mid;
        // The limit of the sinc at its centre, where the general formula would divide by zero.
        const double sinc =
            t == 0.0 ? 2.0 * fc
                     : std::sin(2.0 * std::numbers::pi * fc * t) / (std::numbers::pi * t);
        // A single tap takes the window's centre, x = 0.5, where the weight is 0.42 + 0.5 + 0.08 =
        // 1.
        const double x = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
        // Blackman window: sidelobes far below the noise the receiver works in.
        const double w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * x) +
                         0.08 * std::cos(4.0 * std::numbers::pi * x);
        h[static_cast<std::size_t>(k)] = sinc * w;
        sum += sinc * w;
    }
    for (int k = 0; k < n; ++k) {
        // Dividing by the sum gives unity gain at 0 Hz.
        taps_[static_cast<std::size_t>(k)] =
            static_cast<float>(h[static_cast<std::size_t>(k)] / sum);
    }
    line_.assign(2 * taps_.size(), {});
    // The step depends on the sample rate, so it is recomputed for the frequency already set.
    SetFrequency(frequency_);
    Reset();
}

void BasebandDecimator::SetFrequency(double hz) {
    frequency_ = hz;
    const double w = -2.0 * std::numbers::pi * hz / sampleRate_;
    // Only the step changes and phasor_ is kept, so retuning causes no phase jump.
    step_ = {std::cos(w), std::sin(w)};
}

void BasebandDecimator::Reset() {
    std::fill(line_.begin(), line_.end(), std::complex<float>{});
    pos_ = 0;
    count_ = 0;
    phasor_ = {1.0, 0.0};
    renormalise_ = 0;
}

std::size_t BasebandDecimator::Process(std::span<const std::int16_t> in,
                                       std::span<std::complex<float>> out, std::size_t& consumed) {
    const std::size_t length = taps_.size();
    std::size_t produced = 0;
    consumed = 0;
    while (consumed < in.size() && produced < out.size()) {
        const double x = in[consumed++];
        const std::complex<float> mixed(static_cast<float>(x * phasor_.real()),
                                        static_cast<float>(x * phasor_.imag()));
        phasor_ *= step_;
        // Repeated multiplication lets rounding errors move the phasor's magnitude away from 1,
        // which would change the gain.
        if (++renormalise_ >= 1024) {
            phasor_ /= std::abs(phasor_);
            renormalise_ = 0;
        }
        line_[pos_] = mixed;
        // With length 4 and pos_ 2, the writes go to 2 and 6; pos_ becomes 3 and the window is
        // 3..6.
        line_[pos_ + length] = mixed;
        pos_ = pos_ + 1 == length ? 0 : pos_ + 1;
        // The filter sum is computed only for samples that are kept; the delay line still takes
        // every input.
        if (++count_ < factor_) {
            continue;
        }
        count_ = 0;
        // The oldest sample sits at pos_, the newest at pos_ + length - 1.
        const std::complex<float>* s = line_.data() + pos_;
        float re = 0.0f;
        float im = 0.0f;
        for (std::size_t k = 0; k < length; ++k) {
            re += taps_[k] * s[k].real();
            im += taps_[k] * s[k].imag();
        }
        out[produced++] = {re, im};
    }
    return produced;
}

}  // namespace varkona
