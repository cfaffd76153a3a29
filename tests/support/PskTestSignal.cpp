/*
 * Turns text into PSK audio and audio back into text, so that a receiver can be tested without a
 * radio. BpskPhases() and QpskPhases() run an encoder through Phases() to get one quarter-turn
 * count per symbol. SynthesizePsk() shapes these into a carrier with optional drift and noise, and
 * DecodeBpsk() feeds such samples to the demodulator and decoder.
 */
#include "support/PskTestSignal.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

#include "modem/codec/BpskDecoder.h"
#include "modem/codec/CharacterOutput.h"
#include "modem/codec/QpskEncoder.h"
#include "modem/codec/VaricodeEncoder.h"
#include "modem/receive/PskDemodulator.h"

namespace varkona::test {

namespace {

// Runs an encoder (LoadCharacter, CharacterDone) through idle, the text and idle again; next()
// returns the absolute phase of each symbol.
template <typename Encoder, typename Next>
std::vector<int> Phases(Encoder& enc, Next next, const std::string& text, int idleBefore,
                        int idleAfter) {
    std::vector<int> phases;
    for (int n = 0; n < idleBefore; ++n) {
        phases.push_back(next());
    }
    for (unsigned char c : text) {
        enc.LoadCharacter(c);
        // The test comes after the push because a loaded character takes at least one symbol.
        do {
            phases.push_back(next());
        } while (!enc.CharacterDone());
    }
    for (int n = 0; n < idleAfter; ++n) {
        phases.push_back(next());
    }
    return phases;
}

}  // namespace

std::vector<int> BpskPhases(const std::string& text, int idleBefore, int idleAfter) {
    VaricodeEncoder enc;
    int phase = 0;
    auto next = [&] {
        if (enc.NextBit() == 0) {
            // The mask wraps the sum to 0..3: from 0, three 0 bits give 2, 0, 2. A 1 bit repeats
            // the last phase.
            phase = (phase + 2) & 3;  // a 0 bit is a reversal
        }
        return phase;
    };
    return Phases(enc, next, text, idleBefore, idleAfter);
}

std::vector<int> QpskPhases(const std::string& text, bool inverted, int idleBefore, int idleAfter) {
    QpskEncoder enc;
    enc.SetInverted(inverted);
    return Phases(
        enc, [&] { return enc.NextSymbol(); }, text, idleBefore, idleAfter);
}

std::vector<std::int16_t> SynthesizePsk(const std::vector<int>& quarterTurns,
                                        const PskSignalOptions& o) {
    const double samplesPerSymbol = o.sampleRate / o.baud;
    // Rounding down keeps k below inside quarterTurns. At 11025 samples/s and 31.25 baud a symbol
    // is 352.8 samples, so three symbols give 1058.
    const auto total = static_cast<std::size_t>(quarterTurns.size() * samplesPerSymbol);
    std::vector<std::int16_t> out(total);
    const double w = 2.0 * M_PI * o.frequency / o.sampleRate;
    auto vec = [](int qt) { return std::polar(1.0, qt * M_PI / 2.0); };
    std::vector<double> clean(total);
    double power = 0.0;
    for (std::size_t n = 0; n < total; ++n) {
        const double t = n / samplesPerSymbol;
        const auto k = static_cast<std::size_t>(t);
        const double frac = t - static_cast<double>(k);
        const std::complex<double> cur = vec(quarterTurns[k]);
        // The first symbol has no predecessor and starts at its own phase, without a transition.
        const std::complex<double> prev = k == 0 ? cur : vec(quarterTurns[k - 1]);
        // The weight falls from 1 through 0.5 at mid-symbol towards 0, so a symbol reaches its own
        // phase only at its end. A reversal passes through zero amplitude halfway; an unchanged
        // phase keeps full amplitude.
        const double wPrev = (1.0 + std::cos(M_PI * frac)) / 2.0;
        const std::complex<double> z = prev * wPrev + cur * (1.0 - wPrev);
        const double seconds = static_cast<double>(n) / o.sampleRate;
        // The drift term is the integral of a linearly rising frequency. At 2 Hz/s, 3 seconds add
        // 18 pi, or 9 turns, which is the mean offset of 3 Hz times 3 s.
        const double carrier = w * static_cast<double>(n) + o.startPhase +
                               M_PI * o.driftHzPerSecond * seconds * seconds;
        clean[n] = o.amplitude * (z * std::polar(1.0, carrier)).real();
        power += clean[n] * clean[n];
    }
    // The divisor is at least 1, so an empty sequence doesn't divide by zero.
    power /= static_cast<double>(std::max<std::size_t>(total, 1));
    // White noise over 0..rate/2 with the requested ratio to the signal's own mean power inside
    // a 3 kHz bandwidth.
    const double noisePower =
        power / std::pow(10.0, o.snrDb / 10.0) * (o.sampleRate / 2.0) / 3000.0;
    std::mt19937 rng(o.seed);
    // At 11025 samples/s and 0 dB the noise power is 5512.5 / 3000 = 1.8375 times the signal's;
    // the deviation is its root.
    std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
    for (std::size_t n = 0; n < total; ++n) {
        double v = clean[n];
        // A ratio of 999 dB or more, the default included, leaves the signal free of noise.
        if (o.snrDb < 999.0) {
            v += noise(rng);
        }
        // Clamping comes before the narrowing cast, so a peak of 40000 becomes 32767 instead of
        // wrapping to a negative sample.
        out[n] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

std::vector<std::int16_t> GaussianNoise(std::size_t samples, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, rms);
    std::vector<std::int16_t> out(samples);
    for (auto& s : out) {
        s = static_cast<std::int16_t>(std::clamp(std::lround(noise(rng)), -32768L, 32767L));
    }
    return out;
}

std::string DecodeBpsk(const std::vector<std::int16_t>& audio, int sampleRate, double frequency,
                       double baud) {
    struct Text : CharacterOutput {
        std::string bytes;
        void Character(int, int code) override { bytes.push_back(static_cast<char>(code)); }
    } text;
    PskDemodulator demod(sampleRate, frequency, baud);
    BpskDecoder decoder(0, &text);
    demod.SetOutput(&decoder);
    // In capture-sized blocks, as the sound engine delivers them.
    constexpr std::size_t kBlock = 512;
    for (std::size_t at = 0; at < audio.size(); at += kBlock) {
        // The last block may be short: 1000 samples go in as 512 and 488.
        demod.ProcessSamples(audio.data() + at, std::min(kBlock, audio.size() - at));
    }
    return text.bytes;
}

}  // namespace varkona::test
