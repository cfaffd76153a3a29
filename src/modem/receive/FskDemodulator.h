#pragma once

#include <array>
#include <cstdint>

#include "modem/dsp/DesignedFir.h"
#include "modem/dsp/ReceiverFrontEnd.h"
#include "modem/receive/Demodulator.h"

namespace varkona {

class ScopeOutput;

// Receiver for the narrow FSK modes, whose tone sits a quarter of the baud above or below the
// tuned frequency. The phase change over 16 decimated samples tells the tones apart; a bit clock
// pulled towards the tone changes samples it once per bit.
//  - FSK31: 31.25 baud, 500 decimated samples per second through the 64-tap FSK31 FIR. Bits are
//    differential (1 when the tone stayed) and go to the output's BitInput (the Varicode decoder).
//  - FSK63: 62.5 baud, 2000 decimated samples per second through two designed low-pass filters.
//    Soft values (phase change minus the centre value) go to SymbolInput(0, 0, soft).
// Tone averages give the centre value the AFC steers by; the share of bits near +-90 degrees of
// phase change gives the signal quality.
class FskDemodulator : public Demodulator {
public:
    enum class Kind { Fsk31, Fsk63 };

    explicit FskDemodulator(Kind kind, int sampleRate = 11025, int channel = 0);

    void ProcessSamples(const std::int16_t* samples, std::size_t count) override;
    void SetFrequency(double hz) override { frontEnd_.SetFrequency(hz); }
    void SetSampleRate(int hz) override { frontEnd_.SetSampleRate(hz); }
    void SetBaud(double baud) override { frontEnd_.SetBaud(baud); }
    // Clears the running filters (and FSK63's designed filters) and resets the output.
    void ResetFilters() override;

    // Where one point per bit goes (may be null): (channel, phase change, magnitude).
    void SetScopeOutput(ScopeOutput* scope) { scope_ = scope; }
    void SetChannel(int channel) { channel_ = channel; }
    int Channel() const { return channel_; }

    // Midpoint of the two tone averages as a 32-bit phase change (positive for a signal below
    // the tuned frequency); the AFC reads it with the scale 285212672 per hertz-step.
    std::int32_t CentreValue() const { return centre_; }
    // Moves both tone averages by the same amount so that their midpoint becomes `value`; the
    // spacing between them is kept. Retuning passes 0, the AFC what it left uncorrected.
    void SetCentreValue(std::int32_t value);

    // 0..31, 31 best; recomputed every 20 bits.
    int SignalQuality() const { return signalQuality_; }
    // Forgets the quality measured so far: 0 until the next full quality period.
    void ClearQuality();

    Kind GetKind() const { return kind_; }
    const ReceiverFrontEnd& FrontEnd() const { return frontEnd_; }
    std::int32_t ToneAverage(int tone) const { return tone != 0 ? average1_ : average0_; }

private:
    void Step(std::int32_t i, std::int32_t q);
    void UpdateQuality(std::int32_t d);

    // Bits of one tone after which the other tone's average counts as stale: longer than the
    // 36 symbols of steady carrier that end a transmission.
    static constexpr int kStaleToneBits = 48;

    Kind kind_;
    ReceiverFrontEnd frontEnd_;
    DesignedFir firI_;
    DesignedFir firQ_;
    std::uint16_t symbolIncrement_;

    std::array<std::int32_t, 16> history_{};
    int historyIndex_ = 0;
    std::int32_t average0_ = 0;
    std::int32_t average1_ = 0;
    std::int32_t centre_ = 0;
    std::int32_t bitClock_ = 0;
    bool previousTone_ = false;
    bool lastTone_ = false;
    int sameToneBits_ = 0;
    std::int32_t qualitySum_ = 0;
    int qualityCount_ = 0;
    int signalQuality_ = 0;
    int channel_ = 0;
    ScopeOutput* scope_ = nullptr;
};

}  // namespace varkona
