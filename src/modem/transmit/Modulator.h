#pragma once

#include <cstdint>

namespace varkona {

// Makes transmit samples from a sequence of symbols: a carrier whose I and Q
// weights move from the previous symbol to the current one along half a
// cosine over one full symbol period. Symbols: 0 = phase 0, 1 = +90 degrees,
// 2 = 180 degrees, 3 = -90 degrees, 4 = off. Peak output is +-32766.
class Modulator {
public:
    static constexpr int kOff = 4;

    explicit Modulator(int sampleRate = 11025);

    // Transmit (carrier) frequency in Hz.
    void SetFrequency(double hz);
    double Frequency() const { return frequency_; }

    void SetSampleRate(int hz);
    int SampleRate() const { return sampleRate_; }

    // Symbol shift in Hz (kept for the FSK modes' bookkeeping) and symbol rate.
    void SetShiftAndBaud(double shiftHz, double baud);
    double Shift() const { return shift_; }
    double Baud() const { return baud_; }

    // Computes one output sample and advances carrier and symbol clock.
    // `symbolDue` is set to true when the symbol clock wrapped (a new symbol
    // is due); it is left alone otherwise.
    std::int16_t Sample(bool& symbolDue);

    // The current symbol becomes the previous one; `symbol` (0..4) is current.
    void SetSymbol(int symbol);
    // Turns the carrier off at once (both symbols off), so that the next
    // SetSymbol() ramps up from silence.
    void ForceOff();

    int PreviousSymbol() const { return previous_; }
    int CurrentSymbol() const { return current_; }
    std::uint16_t CarrierIncrement() const { return carrierIncrement_; }
    std::uint32_t SymbolIncrement() const { return symbolIncrement_; }
    std::uint32_t SymbolClock() const { return symbolClock_; }

private:
    void Recompute();

    std::uint16_t carrierPhase_ = 0;
    std::uint16_t carrierIncrement_ = 0;
    std::uint32_t symbolClock_ = 0;
    std::uint32_t symbolIncrement_ = 0;
    int previous_ = kOff;
    int current_ = kOff;
    double frequency_ = 1000.0;
    double shift_ = 15.625;
    double baud_ = 31.25;
    int sampleRate_ = 11025;
};

}  // namespace varkona
