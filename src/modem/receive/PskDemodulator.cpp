/*
 * Recovers PSK symbols from audio. The front end turns input samples into decimated I/Q pairs, and
 * SymbolTimingStep runs once for each pair. It advances a 16-bit symbol clock, nudges it when the
 * signal's phase turns, and hands one vector to the output whenever the clock wraps.
 */
#include "modem/receive/PskDemodulator.h"

#include <algorithm>

namespace varkona {

PskDemodulator::PskDemodulator(int sampleRate, double frequency, double baud)
    : frontEnd_(kRateBase, FirTables::kPsk, sampleRate, baud, frequency) {}

void PskDemodulator::SetSampleRate(int hz) {
    frontEnd_.SetSampleRate(hz);
    // 4096 per decimated sample, so the 16-bit phase wraps after 16 samples, one symbol.
    symbolIncrement_ = 2048000 / kRateBase;
}

// The learned timing correction and the last symbol vector survive the reset.
void PskDemodulator::ResetFilters() {
    frontEnd_.ResetPhases();
    frontEnd_.ResetFilters();
    symbolPhase_ = 0;
    if (output_ != nullptr) {
        output_->Reset();
    }
}

void PskDemodulator::ProcessSamples(const std::int16_t* samples, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        if (frontEnd_.PushSample(samples[n])) {
            SymbolTimingStep();
        }
    }
}

void PskDemodulator::SymbolTimingStep() {
    std::int32_t iF = 0;
    std::int32_t qF = 0;
    frontEnd_.DecimateAndFilter(iF, qF);
    const std::int32_t i = iF >> 16;
    const std::int32_t q = qF >> 16;

    // Level: significant bits of the filtered power.
    std::int64_t v = static_cast<std::int64_t>(i) * i + static_cast<std::int64_t>(q) * q;
    // A power of 1000 counts as 10 bits, zero power as 0.
    std::int32_t count = 0;
    while (v > 0) {
        v >>= 1;
        ++count;
    }
    level_ = count;

    // Negative when the vector has turned more than 45 degrees since the last symbol instant.
    const std::int64_t dot =
        static_cast<std::int64_t>(i) * prevI_ + static_cast<std::int64_t>(q) * prevQ_;
    const std::int64_t cross =
        static_cast<std::int64_t>(i) * prevQ_ - static_cast<std::int64_t>(q) * prevI_;
    const std::int64_t e = dot - (cross < 0 ? -cross : cross);

    std::int32_t p = static_cast<std::int32_t>(symbolPhase_) + symbolIncrement_ + timingCorrection_;
    // Only the first transition between two symbol instants steers the clock.
    if (!transitionSeen_ && e < 0) {
        transitionSeen_ = true;
        // A transition belongs midway between symbol instants (phase 32767): pull a quarter of
        // the way there.
        const std::int32_t d = ((3 * p + 32767) >> 2) & 0xFFFF;
        // Spreads the phase error over the samples since the last transition and averages it in
        // with weight 1/32. For p = 40000, d is 38191; one symbol later that is -1809 / 16 = -113,
        // which moves a zero correction to -4. A count of zero would divide by zero.
        if (symbolsSinceTransition_ != 0) {
            timingCorrection_ =
                (timingCorrection_ * 31 + (d - p) / (symbolsSinceTransition_ * 16)) >> 5;
        }
        timingCorrection_ = std::clamp(timingCorrection_, -kTimingLimit, kTimingLimit);
        p = d;
        symbolsSinceTransition_ = 0;
    }
    symbolPhase_ = static_cast<std::uint16_t>(p & 0xFFFF);
    // The wrap is the symbol instant. The excess stays in symbolPhase_, and this vector becomes
    // the reference for the next turn.
    if (p > 0xFFFF) {
        transitionSeen_ = false;
        if (symbolsSinceTransition_ < kMaxSymbolCount) {
            ++symbolsSinceTransition_;
        }
        if (output_ != nullptr) {
            output_->SymbolInput(iF, qF, 30 + count);
        }
        prevI_ = i;
        prevQ_ = q;
    }
}

}  // namespace varkona
