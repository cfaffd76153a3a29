#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modem/codec/BpskSequenceDecoder.h"
#include "modem/codec/QpskSequenceDecoder.h"
#include "modem/codec/VaricodeDecoder.h"
#include "modem/dsp/BasebandDecimator.h"
#include "modem/dsp/ComplexFir.h"
#include "modem/dsp/PowerFrequencyDiscriminator.h"
#include "modem/dsp/PskSymbolTiming.h"
#include "modem/receive/Demodulator.h"

namespace varkona {

class CharacterOutput;
class ScopeOutput;

// Weak-signal PSK receiver for BPSK31, BPSK63 and QPSK31 on one channel, in floating point and
// built for copy deep in the noise:
// - mixing to baseband with a corrected oscillator, decimation to 16 samples per symbol and a
//   filter matched to the cosine-shaped symbol;
// - a symbol clock from the energy of many symbols (no reversals or preamble needed);
// - frequency-locked loops on the modulation-free power of the signal (pull-in about half the
//   symbol rate either way, no quarter-symbol-rate ambiguity in QPSK; in QPSK31 also one from
//   symbol to symbol for weak signals), and a phase-locked loop driven by the sequence
//   decoder's own decisions (in QPSK31 with the code's help) for coherent detection;
// - sequence decoding of the coherent symbols: a two-state trellis for BPSK, a 64-state
//   soft-decision trellis (convolutional code and phase together) for QPSK31;
// - Varicode to characters.
// It offers what the fixed-point receiver offers: characters, signal quality 0..31, a frequency
// error for the AFC (in the same units as the fixed-point decoders' phase-offset estimate) and a
// phase-scope point per symbol.
class WeakPskReceiver : public Demodulator {
public:
    // AFC units per hertz of frequency error (the fixed-point decoders' scale).
    static constexpr double kAfcUnitsPerHertz = 84934656.0;

    explicit WeakPskReceiver(int channel = 0, int sampleRate = 11025, double frequency = 1000.0,
                             double baud = 31.25);

    void ProcessSamples(const std::int16_t* samples, std::size_t count) override {
        Process({samples, count});
    }
    // Demodulates and decodes a block of audio; allocates nothing.
    void Process(std::span<const std::int16_t> samples);
    // The channel's nominal frequency in Hz; the receiver's own frequency correction is kept.
    void SetFrequency(double hz) override;
    void SetSampleRate(int hz) override;
    // 31.25 or 62.5 (any rate from 10 to 250 baud works).
    void SetBaud(double baud) override;
    // Clears every filter and loop and starts acquiring afresh.
    void ResetFilters() override;

    // QPSK31 (true) or BPSK (false).
    void SetQpsk(bool qpsk);
    bool Qpsk() const { return qpsk_; }
    // Sideband-inverted QPSK symbol map.
    void SetInverted(bool inverted) { qpskDecoder_.SetInverted(inverted); }
    bool Inverted() const { return qpskDecoder_.Inverted(); }

    // Decoder-aided tracking (true) or plain tracking (false, the default). Aided, the phase
    // loop learns from the sequence decoder's best path instead of the nearest constellation
    // points, and in QPSK31 the frequency loops read the square as well as the fourth power,
    // ease off near the carrier and add a slow symbol-to-symbol loop: it copies about 4 dB
    // deeper in QPSK31 and keeps its lock there, but it needs the right symbol map from the
    // start. A receiver that tries both maps on an unknown signal does better plain.
    void SetDecoderAidedTracking(bool on) { aided_ = on; }
    bool DecoderAidedTracking() const { return aided_; }

    void SetCharacterOutput(CharacterOutput* output) { varicode_.SetOutput(output, channel_); }
    // Phase-scope listener, or null.
    void SetScopeOutput(ScopeOutput* scope) { scope_ = scope; }
    ScopeOutput* Scope() const { return scope_; }

    // 0..31, 31 = clean; recomputed every 20 symbols (BPSK) or 30 (QPSK).
    int SignalQuality() const { return signalQuality_; }
    // The received carrier minus the nominal frequency, in Hz, as the receiver tracks it.
    double FrequencyError() const { return correction_; }
    // The same as the AFC reads it: -FrequencyError() x kAfcUnitsPerHertz. Writing it sets the
    // tracked error (the AFC writes back what it has not yet moved the channel by).
    std::int32_t PhaseOffsetEstimate() const;
    void SetPhaseOffsetEstimate(std::int32_t value);

    double Frequency() const { return nominal_; }
    int SampleRate() const { return sampleRate_; }
    double Baud() const { return baud_; }
    int ZeroRun() const { return varicode_.ZeroRun(); }
    // Estimated signal-to-noise ratio per symbol (Es/N0) in dB.
    double SymbolSnrDb() const;

private:
    void Configure();
    void Decimated(std::complex<float> x);
    void Symbol(std::complex<float> s);
    void UpdateQuality(bool reversal);
    void ClearQuality();
    // 0..1: from a signal too weak for the frequency loop's full gain to a clear one (about -9
    // to -6 dB in 3 kHz).
    double SignalStrength() const;
    void Retune();
    static double SnrDb(double amplitude, double noise);

    int channel_;
    int sampleRate_;
    double nominal_;
    double baud_;
    bool qpsk_ = false;
    bool aided_ = false;
    double correction_ = 0.0;
    double pullRange_ = 15.0;

    BasebandDecimator decimator_;
    PskSymbolTiming timing_;
    BpskSequenceDecoder bpskDecoder_;
    QpskSequenceDecoder qpskDecoder_;
    VaricodeDecoder varicode_;
    ScopeOutput* scope_ = nullptr;

    // Matched filter; the frequency loop's own low-pass.
    ComplexFir matched_;
    ComplexFir fllFilter_;
    double decimatedRate_ = 500.0;

    // Frequency-locked loop on the square (and in QPSK also the fourth power) of the signal.
    PowerFrequencyDiscriminator square_;
    PowerFrequencyDiscriminator fourth_;
    double fllWeight_ = 1.0 / 64.0;
    std::complex<double> symbolTurn_{};
    std::complex<double> previousPowered_{};

    // Carrier phase (as a unit phasor) and the symbol-rate loop state.
    std::complex<double> carrier_{1.0, 0.0};
    double amplitude_ = 0.0;
    double noise_ = 0.0;
    double symbols_ = 0.0;
    std::complex<float> previousSymbol_{};
    std::complex<double> acquisition_{};
    std::complex<double> olderPoint_{};
    // The same read against the nearest points, for the quality.
    std::complex<double> hardPrevious_{};
    std::complex<double> hardOlder_{};
    // The signal-to-noise ratio read against the nearest points, averaged over about 24
    // symbols; the average starts afresh (a plain mean at first) whenever the quality is
    // cleared, so a new station is judged on its own symbols only.
    double qualityAmplitude_ = 0.0;
    double qualityNoise_ = 0.0;
    double qualitySymbols_ = 0.0;
    double lock_ = 0.0;
    double wideband_ = 0.0;
    double inband_ = 0.0;
    double powerWeight_ = 1.0 / 64.0;

    // Quality.
    int signalQuality_ = 0;
    int qualityCount_ = 0;
    int silentSymbols_ = 0;
    int noReversalRun_ = 0;
};

}  // namespace varkona
