#include "support/BandRecording.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "support/PskTestSignal.h"

namespace varkona::test {

namespace {

std::vector<int> Phases(const BandSignalSpec& s) {
    return s.mode == BandMode::Qpsk31 ? QpskPhases(s.text, s.inverted, s.idleBefore, s.idleAfter)
                                      : BpskPhases(s.text, s.idleBefore, s.idleAfter);
}

}  // namespace

double SignalSeconds(const BandSignalSpec& signal) {
    return static_cast<double>(Phases(signal).size()) / BandModeBaud(signal.mode);
}

std::vector<std::int16_t> MakeBand(const std::vector<BandSignalSpec>& band, double seconds,
                                   unsigned seed, int sampleRate, double noiseRms) {
    std::size_t total = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::vector<std::int16_t>> parts;
    for (std::size_t i = 0; i < band.size(); ++i) {
        const BandSignalSpec& s = band[i];
        PskSignalOptions o;
        o.sampleRate = sampleRate;
        o.frequency = s.frequency;
        o.baud = BandModeBaud(s.mode);
        o.amplitude = 16000.0;
        o.startPhase = 0.7 * static_cast<double>(i);
        o.driftHzPerSecond = s.driftHzPerSecond;
        parts.push_back(SynthesizePsk(Phases(s), o));
        total = std::max(
            total, static_cast<std::size_t>(s.startSeconds * sampleRate) + parts.back().size());
    }
    std::vector<double> mix(total, 0.0);
    const double noise3k = noiseRms * noiseRms * 3000.0 / (sampleRate / 2.0);
    for (std::size_t i = 0; i < band.size(); ++i) {
        const auto& p = parts[i];
        double power = 0.0;
        for (const std::int16_t v : p) {
            power += static_cast<double>(v) * v;
        }
        power /= static_cast<double>(std::max<std::size_t>(p.size(), 1));
        const double gain = std::sqrt(noise3k * std::pow(10.0, band[i].snrDb / 10.0) / power);
        const auto at = static_cast<std::size_t>(band[i].startSeconds * sampleRate);
        for (std::size_t n = 0; n < p.size(); ++n) {
            mix[at + n] += gain * p[n];
        }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, noiseRms);
    std::vector<std::int16_t> out(total);
    for (std::size_t n = 0; n < total; ++n) {
        out[n] = static_cast<std::int16_t>(
            std::clamp(std::lround(mix[n] + noise(rng)), -32768L, 32767L));
    }
    return out;
}

}  // namespace varkona::test
