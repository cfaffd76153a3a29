#pragma once

#include <array>
#include <cstdint>

#include "modem/dsp/BoxcarPair.h"
#include "modem/dsp/FirTables.h"
#include "modem/dsp/SineTable.h"

namespace varkona {

// The receivers' common front end: a 16-bit NCO mixes the input to baseband, a boxcar pair per
// path low-passes it, a fractional decimator picks samples at 16 (rate base 500) or 32 (rate
// base 1000) per symbol, and a 64-tap FIR on the decimated history does the final filtering.
// Everything is integer; nothing allocates after construction.
class ReceiverFrontEnd {
public:
    static constexpr int kMaxBoxcar = 32;

    // rateBase: 500 (PSK, FSK31) or 1000 (FSK63). fir: the 64-tap table for DecimateAndFilter.
    ReceiverFrontEnd(int rateBase, const FirTables::Table& fir, int sampleRate = 11025,
                     double baud = 31.25, double frequency = 700.0);

    // Audio frequency in Hz; recomputes the carrier increment.
    void SetFrequency(double hz);
    // Sample rate in Hz; recomputes the boxcar length, decimation and carrier increments. Rates
    // that would need a boxcar longer than 32 are held at 32.
    void SetSampleRate(int hz);
    // Baud; recomputes the decimation increment.
    void SetBaud(double baud);

    // Clears the boxcar sums and delay lines, the boxcar index and the history index (the
    // decimated histories keep their contents).
    void ResetFilters();
    // Sets the carrier and decimation phases to 0.
    void ResetPhases() {
        carrierPhase_ = 0;
        decimationPhase_ = 0;
    }

    // Mixes and filters one input sample; true when a decimated sample is due.
    bool PushSample(std::int16_t x) {
        carrierPhase_ = static_cast<std::uint16_t>(carrierPhase_ + carrierIncrement_);
        const std::int32_t i = (x * SineTable::Cos16(sine_, carrierPhase_)) >> 16;
        const std::int32_t q = (x * SineTable::Sin16(sine_, carrierPhase_)) >> 16;
        iPath_.Update(i, boxcarIndex_);
        qPath_.Update(q, boxcarIndex_);
        if (++boxcarIndex_ >= boxcarLength_) {
            boxcarIndex_ = 0;
        }
        const unsigned sum = static_cast<unsigned>(decimationPhase_) + decimationIncrement_;
        decimationPhase_ = static_cast<std::uint16_t>(sum);
        return sum > 0xFFFFU;
    }

    // Stores the current boxcar outputs (>> 10) in the decimated histories and returns the FIR
    // outputs; the first coefficient meets the oldest sample.
    void DecimateAndFilter(std::int32_t& iOut, std::int32_t& qOut);

    // The boxcar pairs' second sums, for receivers that filter them their own way.
    std::int32_t ISum() const { return iPath_.Sum(); }
    std::int32_t QSum() const { return qPath_.Sum(); }

    double Frequency() const { return frequency_; }
    int SampleRate() const { return sampleRate_; }
    double Baud() const { return baud_; }
    int RateBase() const { return rateBase_; }
    int BoxcarLength() const { return boxcarLength_; }
    std::uint16_t CarrierIncrement() const { return carrierIncrement_; }
    std::uint16_t DecimationIncrement() const { return decimationIncrement_; }
    std::uint16_t CarrierPhase() const { return carrierPhase_; }
    std::uint16_t DecimationPhase() const { return decimationPhase_; }
    void SetCarrierPhase(std::uint16_t phase) { carrierPhase_ = phase; }

private:
    void UpdateDecimationIncrement();

    const std::int32_t* sine_;
    const FirTables::Table* fir_;
    int rateBase_;
    int sampleRate_ = 0;
    double baud_ = 31.25;
    double frequency_ = 0.0;

    std::uint16_t carrierPhase_ = 0;
    std::uint16_t carrierIncrement_ = 0;
    std::uint16_t decimationPhase_ = 0;
    std::uint16_t decimationIncrement_ = 0;
    int boxcarLength_ = 1;
    int boxcarIndex_ = 0;
    BoxcarPair<kMaxBoxcar> iPath_;
    BoxcarPair<kMaxBoxcar> qPath_;
    int historyIndex_ = 0;
    std::array<std::int32_t, 64> iHistory_{};
    std::array<std::int32_t, 64> qHistory_{};
};

}  // namespace varkona
