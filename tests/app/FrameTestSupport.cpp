/*
 * Makes 16-bit test audio: a phase-keyed carrier that may drift and carry noise, or noise alone.
 * Random numbers come from the caller's seed, so a run can be repeated, and sums beyond the sample
 * range are clamped, not wrapped.
 */
#include "FrameTestSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace varkona::testing {

std::vector<std::int16_t> SynthesizeDrifting(const std::vector<int>& quarterTurns,
                                             const DriftingPsk& o) {
    const double samplesPerSymbol = o.sampleRate / o.baud;
    const auto total = static_cast<std::size_t>(quarterTurns.size() * samplesPerSymbol);
    std::vector<std::int16_t> out(total);
    // The signal-to-noise ratio counts noise in a 3000 Hz band, while the samples spread it up to
    // half the sample rate. At 11025 Hz the power is therefore scaled by 5512.5 / 3000, about
    // 1.84.
    const double noisePower = o.amplitude * o.amplitude / 2.0 / std::pow(10.0, o.snrDb / 10.0) *
                              (o.sampleRate / 2.0) / 3000.0;
    std::mt19937 rng(o.seed);
    std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
    auto vec = [](int qt) { return std::polar(1.0, qt * std::numbers::pi / 2.0); };
    double carrier = 0.3;
    for (std::size_t n = 0; n < total; ++n) {
        const double t = static_cast<double>(n) / samplesPerSymbol;
        const auto k = static_cast<std::size_t>(t);
        const double frac = t - static_cast<double>(k);
        const std::complex<double> cur = vec(quarterTurns[k]);
        const std::complex<double> prev = k == 0 ? cur : vec(quarterTurns[k - 1]);
        // Falls from 1 to 0 over the symbol as a raised cosine. Between opposite phases the
        // amplitude passes through zero at half time.
        const double wPrev = (1.0 + std::cos(std::numbers::pi * frac)) / 2.0;
        const std::complex<double> z = prev * wPrev + cur * (1.0 - wPrev);
        double v = o.amplitude * (z * std::polar(1.0, carrier)).real();
        if (o.snrDb < 999.0) {
            v += noise(rng);
        }
        out[n] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
        // The phase is summed sample by sample, so a drifting frequency causes no phase jumps.
        const double f = o.frequency + o.driftHzPerSecond * static_cast<double>(n) / o.sampleRate;
        carrier =
            std::fmod(carrier + 2.0 * std::numbers::pi * f / o.sampleRate, 2.0 * std::numbers::pi);
    }
    return out;
}

std::vector<std::int16_t> Noise(std::size_t samples, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, rms);
    std::vector<std::int16_t> out(samples);
    for (auto& s : out) {
        s = static_cast<std::int16_t>(std::clamp(std::lround(noise(rng)), -32768L, 32767L));
    }
    return out;
}

}  // namespace varkona::testing
