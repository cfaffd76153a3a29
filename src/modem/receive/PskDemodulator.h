#pragma once

#include <cstddef>
#include <cstdint>

#include "modem/dsp/ReceiverFrontEnd.h"
#include "modem/receive/Demodulator.h"

namespace varkona {

// PSK31/PSK63 demodulator for one channel: mixes the channel frequency to baseband, filters and
// decimates to 16 samples per symbol, recovers the symbol clock from the phase transitions and
// delivers one filtered (I, Q, level) per symbol to its output.
class PskDemodulator : public Demodulator {
public:
    static constexpr int kRateBase = 500;
    static constexpr int kTimingLimit = 128;
    // Counting stops here so the timing divisor (count x 16) stays in range.
    static constexpr std::int32_t kMaxSymbolCount = 1 << 24;

    explicit PskDemodulator(int sampleRate = 11025, double frequency = 700.0, double baud = 31.25);

    void ProcessSamples(const std::int16_t* samples, std::size_t count) override;
    void SetFrequency(double hz) override { frontEnd_.SetFrequency(hz); }
    void SetSampleRate(int hz) override;
    void SetBaud(double baud) override { frontEnd_.SetBaud(baud); }
    // Zeroes the carrier, decimation and symbol phases and the boxcar filters, then resets the
    // output. The decimated histories keep their contents.
    void ResetFilters() override;

    double Frequency() const { return frontEnd_.Frequency(); }
    int SampleRate() const { return frontEnd_.SampleRate(); }
    double Baud() const { return frontEnd_.Baud(); }
    const ReceiverFrontEnd& FrontEnd() const { return frontEnd_; }

    std::uint16_t SymbolPhase() const { return symbolPhase_; }
    std::uint16_t SymbolIncrement() const { return symbolIncrement_; }
    std::int32_t TimingCorrection() const { return timingCorrection_; }
    // Number of significant bits of the last filtered power.
    std::int32_t Level() const { return level_; }
    // Moves the symbol clock, e.g. to start a test half a symbol off.
    void SetSymbolPhase(std::uint16_t phase) { symbolPhase_ = phase; }

private:
    void SymbolTimingStep();

    ReceiverFrontEnd frontEnd_;
    std::uint16_t symbolPhase_ = 0;
    std::uint16_t symbolIncrement_ = 2048000 / kRateBase;
    std::int32_t timingCorrection_ = 0;
    std::int32_t symbolsSinceTransition_ = 0;
    bool transitionSeen_ = false;
    std::int32_t prevI_ = 0;
    std::int32_t prevQ_ = 0;
    std::int32_t level_ = 0;
};

}  // namespace varkona
