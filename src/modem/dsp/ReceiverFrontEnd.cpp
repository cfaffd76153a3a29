/*
 * Turns carrier frequency, sample rate and baud into 16-bit phase steps and runs the 64-tap FIR on
 * the decimated samples. Both steps depend on the sample rate, so SetSampleRate derives them again
 * from the stored frequency and baud. PushSample advances the phases by these steps; when it
 * returns true, one call of DecimateAndFilter stores and filters that sample.
 */
#include "modem/dsp/ReceiverFrontEnd.h"

#include <algorithm>
#include <cmath>

namespace varkona {

ReceiverFrontEnd::ReceiverFrontEnd(int rateBase, const FirTables::Table& fir, int sampleRate,
                                   double baud, double frequency)
    : sine_(SineTable::Table().data()), fir_(&fir), rateBase_(rateBase), baud_(baud) {
    // Stored first because SetSampleRate computes the carrier step from it. The FIR table is held
    // by address and must outlive this object.
    frequency_ = frequency;
    SetSampleRate(sampleRate);
}

void ReceiverFrontEnd::SetFrequency(double hz) {
    frequency_ = hz;
    if (sampleRate_ <= 0) {
        carrierIncrement_ = 0;
        return;
    }
    // Negative or above-rate frequencies wrap like the accumulator does; a non-finite one
    // stops the oscillator rather than reaching an undefined conversion.
    const double inc = std::fmod(std::trunc(hz / sampleRate_ * 65536.0), 65536.0);
    if (!std::isfinite(inc)) {
        carrierIncrement_ = 0;
        return;
    }
    // Going through int32 wraps a negative step modulo 65536: -1 becomes 65535, which turns the
    // oscillator backwards. 700 Hz at 11025 Hz gives 4161.
    carrierIncrement_ = static_cast<std::uint16_t>(
        static_cast<std::uint32_t>(static_cast<std::int32_t>(inc)) & 0xFFFFU);
}

void ReceiverFrontEnd::SetSampleRate(int hz) {
    sampleRate_ = hz;
    // Rounds to the nearest whole ratio: 11025 Hz with a base of 500 gives 11275 / 500 = 22.
    const int n = hz > 0 ? (hz + rateBase_ / 2) / rateBase_ : 1;
    boxcarLength_ = std::clamp(n, 1, kMaxBoxcar);
    if (boxcarIndex_ >= boxcarLength_) {
        boxcarIndex_ = 0;
    }
    UpdateDecimationIncrement();
    SetFrequency(frequency_);
}

void ReceiverFrontEnd::SetBaud(double baud) {
    baud_ = baud;
    UpdateDecimationIncrement();
}

void ReceiverFrontEnd::UpdateDecimationIncrement() {
    if (sampleRate_ <= 0) {
        decimationIncrement_ = 0;
        return;
    }
    // One overflow of the 16-bit phase is one decimated sample. Base 500 at 31.25 baud and 11025
    // Hz gives a step of 2972, about 500 overflows a second.
    const double inc = std::trunc(rateBase_ * 65536.0 * baud_ / (sampleRate_ * 31.25));
    // Below 65536 for every rate the receivers accept; hold it there for any other.
    decimationIncrement_ =
        std::isfinite(inc) ? static_cast<std::uint16_t>(std::clamp(inc, 0.0, 65535.0)) : 0;
}

void ReceiverFrontEnd::ResetFilters() {
    iPath_.Reset();
    qPath_.Reset();
    boxcarIndex_ = 0;
    historyIndex_ = 0;
}

void ReceiverFrontEnd::DecimateAndFilter(std::int32_t& iOut, std::int32_t& qOut) {
    // The shift cancels the gain of 1024 that a boxcar pair of length 32 has; a length of 22
    // leaves 484/1024.
    iHistory_[static_cast<std::size_t>(historyIndex_)] = iPath_.Sum() >> 10;
    qHistory_[static_cast<std::size_t>(historyIndex_)] = qPath_.Sum() >> 10;
    const int h = (historyIndex_ + 1) & 63;
    historyIndex_ = h;
    const FirTables::Table& c = *fir_;
    std::int32_t accI = 0;
    std::int32_t accQ = 0;
    // Oldest sample first: split the circular walk into two straight runs.
    const int firstRun = 64 - h;
    // h is now the oldest entry. With h = 60, coefficients 0..3 meet entries 60..63 and
    // coefficients 4..63 meet entries 0..59.
    for (int j = 0; j < firstRun; ++j) {
        accI += c[static_cast<std::size_t>(j)] * iHistory_[static_cast<std::size_t>(h + j)];
        accQ += c[static_cast<std::size_t>(j)] * qHistory_[static_cast<std::size_t>(h + j)];
    }
    for (int j = firstRun; j < 64; ++j) {
        accI += c[static_cast<std::size_t>(j)] * iHistory_[static_cast<std::size_t>(j - firstRun)];
        accQ += c[static_cast<std::size_t>(j)] * qHistory_[static_cast<std::size_t>(j - firstRun)];
    }
    iOut = accI;
    qOut = accQ;
}

}  // namespace varkona
