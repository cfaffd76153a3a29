/*
 * Demodulates FSK by measuring how far the phase turns over 16 decimated samples and comparing
 * that with the midpoint of two tracked tone averages. ProcessSamples filters each decimated
 * sample in the way its kind needs, and Step does the tone decision and the bit clock. Once per
 * bit, Step sends a bit or a soft value to the output, updates the quality and moves the average
 * of the tone just seen. These averages set the next centre_, so past decisions feed back into the
 * threshold.
 */
#include "modem/receive/FskDemodulator.h"

#include <algorithm>
#include <cmath>

#include "modem/dsp/FirTables.h"
#include "modem/receive/ScopeOutput.h"

namespace varkona {

namespace {

// Just under 2^31 / pi, so an atan2 result of pi becomes 2147483646 and still fits an int32.
constexpr double kRadiansToAngle32 = 683565275.0;

// 32-bit wrapping arithmetic on signed values, without signed overflow.
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    // With 2^32 units per turn, wrapping yields the short way round: from 170 to -170 degrees is
    // +20, not -340.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// 100 * (trunc(log10(power)) - 7); silence counts as the scope's floor.
std::int32_t Magnitude(std::int32_t i, std::int32_t q) {
    const double power = static_cast<double>(i) * i + static_cast<double>(q) * q;
    if (power <= 0.0) {
        return 0;
    }
    // i = 30000 and q = 40000 give a power of 2.5e9 and so 200. Powers below 10^7 come out
    // negative; Step raises them to 10 for the scope.
    return 100 * (static_cast<std::int32_t>(std::trunc(std::log10(power))) - 7);
}

}  // namespace

// The front end delivers 16 samples per bit for Fsk31 and 32 for Fsk63, so steps of 4096 and 2048
// both add up to 65536 per bit.
FskDemodulator::FskDemodulator(Kind kind, int sampleRate, int channel)
    : kind_(kind),
      frontEnd_(kind == Kind::Fsk31 ? 500 : 1000, FirTables::kFsk31, sampleRate,
                kind == Kind::Fsk31 ? 31.25 : 62.5, 700.0),
      symbolIncrement_(kind == Kind::Fsk31 ? 4096 : 2048),
      channel_(channel) {
    // Only Fsk63 runs its own filter pair, which must be designed before the first Filter call;
    // Fsk31 uses the front end's FIR.
    if (kind_ == Kind::Fsk63) {
        firI_.Design(32, 0.09);
        firQ_.Design(32, 0.09);
    }
}

void FskDemodulator::ResetFilters() {
    frontEnd_.ResetFilters();
    if (kind_ == Kind::Fsk63) {
        firI_.Reset();
        firQ_.Reset();
    }
    if (output_ != nullptr) {
        output_->Reset();
    }
}

void FskDemodulator::SetCentreValue(std::int32_t value) {
    // Both averages move by the same amount, because Step recomputes centre_ from them and would
    // otherwise discard the new value. Their spacing is kept unless one is clamped.
    const std::int64_t shift = static_cast<std::int64_t>(value) - centre_;
    const auto move = [shift](std::int32_t a) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + shift, INT32_MIN, INT32_MAX));
    };
    average0_ = move(average0_);
    average1_ = move(average1_);
    centre_ = value;
}

void FskDemodulator::ProcessSamples(const std::int16_t* samples, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        if (!frontEnd_.PushSample(samples[n])) {
            continue;
        }
        std::int32_t i = 0;
        std::int32_t q = 0;
        if (kind_ == Kind::Fsk31) {
            frontEnd_.DecimateAndFilter(i, q);
        } else {
            i = firI_.Filter(frontEnd_.ISum() >> 4);
            q = firQ_.Filter(frontEnd_.QSum() >> 4);
        }
        Step(i, q);
    }
}

void FskDemodulator::Step(std::int32_t i, std::int32_t q) {
    const std::int32_t m = Magnitude(i, q);
    centre_ = static_cast<std::int32_t>((static_cast<std::int64_t>(average0_) + average1_) >> 1);

    const auto phase = static_cast<std::int32_t>(
        std::trunc(std::atan2(static_cast<double>(q), static_cast<double>(i)) * kRadiansToAngle32));
    const auto h = static_cast<std::size_t>(historyIndex_);
    // The slot still holds the phase from 16 samples ago, one bit back for Fsk31 and half a bit
    // for Fsk63.
    const std::int32_t d = WrapSub(phase, history_[h]);
    history_[h] = phase;
    historyIndex_ = (historyIndex_ + 1) & 15;

    const bool tone = kind_ == Kind::Fsk31 ? d > centre_ : d < centre_;

    bitClock_ += symbolIncrement_;
    if (bitClock_ > 32768) {
        bitClock_ -= 65536;
        if (output_ != nullptr) {
            if (kind_ == Kind::Fsk31) {
                // The bit is differential, 1 for an unchanged tone and 0 for a change, so swapping
                // the two tones gives the same bits.
                output_->BitInput(tone == previousTone_ ? 1 : 0);
            } else {
                output_->SymbolInput(0, 0, WrapSub(d, centre_));
            }
        }
        if (scope_ != nullptr) {
            scope_->ScopeValue(channel_, d, std::max(m, 10));
        }
        UpdateQuality(d);
        std::int32_t& average = tone ? average1_ : average0_;
        // Moves a quarter of the way to d: 1000 with d = 2000 becomes 1250. Shifting each term
        // first keeps the sum within int32.
        average = average - (average >> 2) + (d >> 2);
        // A wild phase step (a signal starting out of silence) can leave the other tone's
        // average beyond every phase change the signal makes; that tone is then never seen
        // and never updated again. No transmission holds one tone this long, so restart the
        // unseen average from the seen one and let the two separate again.
        sameToneBits_ = tone == previousTone_ ? sameToneBits_ + 1 : 0;
        if (sameToneBits_ >= kStaleToneBits) {
            (tone ? average0_ : average1_) = average;
            sameToneBits_ = 0;
        }
        previousTone_ = tone;
    }

    // A tone change pulls the clock towards 0, which places the bit decision at 32768 half a bit
    // from the changes. Fsk31 halves the error, 8192 to 4096; Fsk63 removes an eighth, 8192 to
    // 7168.
    if (tone != lastTone_) {
        lastTone_ = tone;
        if (kind_ == Kind::Fsk31) {
            bitClock_ -= bitClock_ >> 1;
        } else {
            bitClock_ -= bitClock_ / 8;
        }
    }
}

void FskDemodulator::ClearQuality() {
    signalQuality_ = 0;
    qualitySum_ = 0;
    qualityCount_ = 0;
}

void FskDemodulator::UpdateQuality(std::int32_t d) {
    // Distance of the phase change from +-90 degrees: 0 there, 2^31 at 0 or 180 degrees.
    const auto v32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) * 2U - 0x80000000U);
    std::int64_t v = v32 < 0 ? -static_cast<std::int64_t>(v32) : v32;
    // Phase changes within 22.5 degrees of +-90 count as perfect; the rest is stretched to 0..64.
    v = std::max<std::int64_t>(v - (std::int64_t{1} << 29), 0);
    v = v / 3 * 4 / 33554432;
    qualitySum_ += static_cast<std::int32_t>(v);
    if (++qualityCount_ >= 20) {
        // The quality is renewed every 20 bits: an average deviation of 5 gives 26, and 31 or more
        // gives 0.
        signalQuality_ = 31 - std::min(qualitySum_ / 20, 31);
        qualitySum_ = 0;
        qualityCount_ = 0;
    }
}

}  // namespace varkona
