/*
 * Makes FSK audio for the receiver tests by running the real modulator, encoder and transmitter in
 * memory, and can then swap its tones or add noise. TransmitFsk wires the parts together, starts
 * the transmitter and collects refilled buffers until one is no longer Queued; the encoders,
 * source and listener are locals that must outlive that loop.
 */
#include "modem/FskTestSignal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <span>

#include "modem/TransmitTestSupport.h"
#include "modem/codec/BpskEncoder.h"
#include "modem/codec/Fsk63Encoder.h"
#include "modem/codec/SymbolEncoderAdapter.h"
#include "modem/transmit/Modulator.h"
#include "modem/transmit/Transmitter.h"

namespace varkona::test {

std::vector<std::int16_t> TransmitFsk(ModemMode mode, std::string_view text, double frequency,
                                      int sampleRate) {
    Modulator modulator(sampleRate);
    modulator.SetFrequency(frequency);
    modulator.SetShiftAndBaud(mode == ModemMode::Fsk63 ? 31.25 : 15.625,
                              mode == ModemMode::Fsk63 ? 62.5 : 31.25);
    BpskEncoder bpsk;
    Fsk63Encoder fsk63;
    SymbolEncoderAdapter<Fsk63Encoder> fsk63Adapter(fsk63);
    Transmitter tx(modulator);
    tx.SetMode(mode);
    tx.SetEncoder(mode == ModemMode::Fsk63 ? static_cast<SymbolEncoder*>(&fsk63Adapter) : &bpsk);
    QueueTextSource source(text);
    source.Add("\xAE");
    tx.SetTextSource(&source);
    RecordingTransmitterListener listener;
    tx.SetListener(&listener);

    std::vector<std::int16_t> out;
    // Four buffers circulate, as on the sound card; the final one ends the transmission.
    std::array<std::array<std::int16_t, Transmitter::kBufferSamples>, 4> buffers{};
    tx.Start();
    // The bound of 20000 refills ends the loop even if the transmitter never finishes.
    for (std::size_t n = 0; n < 20000; ++n) {
        auto& buffer = buffers[n % 4];
        const RefillResult r = tx.Refill(buffer);
        if (r != RefillResult::Queued) {
            // The buffer of the refill that is not Queued is left out of the result.
            break;
        }
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

std::vector<std::int16_t> TransmitFskSwapped(ModemMode mode, std::string_view text,
                                             double frequency, int sampleRate) {
    std::vector<std::int16_t> out =
        TransmitFsk(mode, text, sampleRate / 2.0 - frequency, sampleRate);
    // Negating every other sample moves a frequency f to sampleRate / 2 - f: 4512.5 Hz comes back
    // as 1000 Hz, and the higher tone becomes the lower.
    for (std::size_t n = 1; n < out.size(); n += 2) {
        out[n] = static_cast<std::int16_t>(-out[n]);
    }
    return out;
}

std::vector<std::int16_t> AddNoise(const std::vector<std::int16_t>& signal, double gain,
                                   double snrDb, unsigned seed, int sampleRate) {
    double power = 0.0;
    std::size_t active = 0;
    for (const std::int16_t s : signal) {
        if (s != 0) {
            power += (gain * s) * (gain * s);
            ++active;
        }
    }
    // An all-zero signal has no active sample; dividing by 1 keeps its power at 0 instead of NaN.
    power /= static_cast<double>(std::max<std::size_t>(active, 1));
    // White noise fills the band up to sampleRate / 2, so at 11025 Hz it needs 5512.5 / 3000 =
    // 1.84 times the power wanted in 3 kHz.
    const double noisePower = power / std::pow(10.0, snrDb / 10.0) * (sampleRate / 2.0) / 3000.0;
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0.0, std::sqrt(noisePower));
    std::vector<std::int16_t> out;
    out.reserve(signal.size());
    for (const std::int16_t s : signal) {
        const double v = gain * s + gauss(rng);
        out.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
    }
    return out;
}

}  // namespace varkona::test
