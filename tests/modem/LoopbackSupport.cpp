/*
 * Carries text through a complete modem engine to audio and audio back to text, with steps in
 * between that spoil the signal. Transmit refills buffers until the transmitter reports something
 * other than Queued, Receive pushes silence, samples and optional silence through a second engine
 * in 512-sample blocks, and AddNoise and ShiftClock change the samples on the way. The two ends
 * are linked only by the sample vector and take separate options, so a test can give them
 * different settings.
 */
#include "LoopbackSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "TransmitTestSupport.h"
#include "modem/ModemEngine.h"

namespace varkona::test {

std::vector<std::int16_t> Transmit(const std::string& text, const AirOptions& options) {
    ModemSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.lastFrequency = options.frequency;
    settings.inverted = options.inverted;
    ModemEngine engine(settings);
    engine.SelectMode(options.mode);
    QueueTextSource source;
    engine.SetTransmitText(&source);
    Transmitter& tx = engine.GetTransmitter();
    Modulator& mod = engine.GetModulator();
    std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
    std::vector<std::int16_t> out;
    tx.Start();
    for (int n = 0;; ++n) {
        // With idleBuffers 0 the text is queued before the first refill; otherwise the source
        // stays empty for that many buffers and the transmitter idles.
        if (n == options.idleBuffers) {
            source.Add(text);
            source.Add("\xAE");
        }
        const long start = static_cast<long>(out.size());
        // Offset of the jump within the coming buffer; the default of -1 makes it negative for
        // each buffer, so the branch is never taken.
        const long jump = options.phaseJumpAt - start;
        RefillResult r;
        if (jump >= 0 && jump < static_cast<long>(buffer.size())) {
            // One sample with the carrier increment a quarter turn larger.
            const auto split = static_cast<std::size_t>(jump);
            tx.Refill(std::span(buffer).first(split));
            const double normal = mod.Frequency();
            // The increment counts 1/65536 turn per sample, so 16384 more is a quarter turn. The
            // extra 0.5 keeps the result clear of an integer edge when it is turned back into an
            // increment.
            const double step = (mod.CarrierIncrement() + 16384 + 0.5) / 65536.0;
            mod.SetFrequency(step * options.sampleRate);
            tx.Refill(std::span(buffer).subspan(split, 1));
            mod.SetFrequency(normal);
            // The three partial refills fill one buffer; only the last result tells whether the
            // transmission goes on.
            r = tx.Refill(std::span(buffer).subspan(split + 1));
        } else {
            r = tx.Refill(buffer);
        }
        engine.TransferDecodedText(TransferEvent::PlayedBuffer);
        if (r != RefillResult::Queued) {
            break;
        }
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

ReceiveResult Receive(const std::vector<std::int16_t>& samples, const AirOptions& options) {
    ModemSettings settings;
    settings.sampleRate = options.sampleRate;
    settings.lastFrequency = options.frequency;
    settings.inverted = options.inverted;
    settings.pskReceiver = options.receiver;
    ModemEngine engine(settings);
    engine.SelectMode(options.mode);
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(options.sampleRate / 2));
    const std::size_t tick = static_cast<std::size_t>(options.sampleRate) * 3 / 10;
    std::size_t sinceTick = 0;
    const std::vector<std::int16_t> none;
    for (const auto* part : {&silence, &samples, options.silenceAfter ? &silence : &none}) {
        for (std::size_t pos = 0; pos < part->size(); pos += 512) {
            const std::size_t n = std::min<std::size_t>(512, part->size() - pos);
            engine.ProcessBlock({part->data() + pos, n}, 1);
            sinceTick += n;
            if (options.afc && sinceTick >= tick) {
                // Subtracting keeps the overshoot: at 11025 Hz a tick is 3307 samples, seven
                // blocks make 3584, and 277 count towards the next step.
                sinceTick -= tick;
                engine.RunAfc();
            }
        }
    }
    ReceiveResult result;
    result.text = engine.Channel(0).decodedText;
    result.quality = engine.SignalQuality(0);
    result.zeroRun = options.receiver == PskReceiverKind::Weak
                         ? engine.Channel(0).WeakPsk().ZeroRun()
                         : engine.Channel(0).Bpsk().ZeroRun();
    return result;
}

void AddNoise(std::vector<std::int16_t>& samples, int sampleRate, double snrDb, unsigned seed) {
    double power = 0.0;
    std::size_t count = 0;
    for (const std::int16_t s : samples) {
        if (s != 0) {
            power += static_cast<double>(s) * s;
            ++count;
        }
    }
    power /= static_cast<double>(std::max<std::size_t>(count, 1));
    const double noisePower = power / std::pow(10.0, snrDb / 10.0) * (sampleRate / 2.0) / 3000.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, std::sqrt(noisePower));
    for (std::int16_t& s : samples) {
        const double v = std::clamp(s + gauss(rng), -32768.0, 32767.0);
        s = static_cast<std::int16_t>(std::lrint(v));
    }
}

std::vector<std::int16_t> ShiftClock(const std::vector<std::int16_t>& samples, double ppm) {
    const double step = 1.0 / (1.0 + ppm * 1e-6);
    std::vector<std::int16_t> out;
    // Stops while samples[i + 1] still exists, so inputs of fewer than two samples give an empty
    // result. At 100 ppm the step is 0.9999, about one extra sample in 10000.
    for (double t = 0.0; t + 1.0 < static_cast<double>(samples.size()); t += step) {
        const auto i = static_cast<std::size_t>(t);
        const double f = t - static_cast<double>(i);
        out.push_back(
            static_cast<std::int16_t>(std::lrint(samples[i] * (1.0 - f) + samples[i + 1] * f)));
    }
    return out;
}

std::string WithoutLeadIn(const std::string& got, const std::string& sent) {
    if (got.size() == sent.size() + 1 && got.compare(1, std::string::npos, sent) == 0) {
        return sent;
    }
    // Any other difference is passed through unchanged, so that the caller's comparison shows it.
    return got;
}

}  // namespace varkona::test
