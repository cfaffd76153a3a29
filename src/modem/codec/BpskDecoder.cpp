/*
 * Decides one bit per symbol by comparing its phase with that of the symbol before. SymbolInput
 * scores quality first, then judges the phase change less a slowly tracked offset and passes the
 * bit on to Varicode. Only after that does the same change, with any reversal taken out, update
 * the offset for later symbols. Angles are integers that wrap at a full turn, so differences need
 * no range handling.
 */
#include "modem/codec/BpskDecoder.h"

#include <algorithm>
#include <cmath>

#include "modem/dsp/FastAtan2.h"
#include "modem/receive/ScopeOutput.h"

namespace varkona {

namespace {

// Wrapping 32-bit angle arithmetic.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    // Goes through unsigned because signed overflow is undefined, while unsigned wraps as an angle
    // should.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t kHalfTurn = INT32_MIN;  // 2^31 as a wrapping angle

}  // namespace

BpskDecoder::BpskDecoder(int channel, CharacterOutput* output) : channel_(channel) {
    varicode_.SetOutput(output, channel);
}

std::int32_t BpskDecoder::ScopeMagnitude(std::int32_t i, std::int32_t q) {
    const double power = static_cast<double>(i) * i + static_cast<double>(q) * q;
    const double decades = power > 0.0 ? std::trunc(std::log10(power)) : 0.0;
    // Only whole decades count: i = q = 10000 has power 2e8, so 8 decades and a result of 100.
    return static_cast<std::int32_t>(100.0 * (decades - 7.0));
}

void BpskDecoder::SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) {
    QualityUpdate(i, q, level);

    // The factor is 2^31 / pi rounded down, so an angle of pi becomes 2147483646 and still fits.
    const auto phase = static_cast<std::int32_t>(
        std::trunc(std::atan2(static_cast<double>(q), static_cast<double>(i)) * 683565275.0));
    std::int32_t delta = WrapSub(phase, referencePhase_);
    phaseDifference_ = delta;

    if (scope_ != nullptr) {
        scope_->ScopeValue(channel_, delta, std::max(ScopeMagnitude(i, q), 10));
    }

    // 1 when the offset-corrected change is within +-90 degrees, 0 for a reversal.
    const std::int32_t corrected = WrapAdd(WrapSub(delta, phaseOffsetEstimate_), 1 << 30);
    const int bit = corrected > 0 ? 1 : 0;
    lastBit_ = bit;
    varicode_.DecodeBit(bit);

    phaseOffsetEstimate_ -= (phaseOffsetEstimate_ >> 6) + (phaseOffsetEstimate_ >> 7);
    // On a reversal both values lose half a turn; the two halves cancel in the sum below, so the
    // reference still ends at this symbol's phase.
    if (bit == 0) {
        delta = WrapSub(delta, kHalfTurn);
        referencePhase_ = WrapSub(referencePhase_, kHalfTurn);
    }
    phaseOffsetEstimate_ += delta >> 6;
    referencePhase_ = WrapAdd(referencePhase_, delta);
}

void BpskDecoder::ClearQuality() {
    signalQuality_ = 0;
    qualitySum_ = 0;
    qualityCount_ = 0;
    noReversalRun_ = 0;
}

void BpskDecoder::QualityUpdate(std::int32_t i, std::int32_t q, std::int32_t level) {
    (void)level;
    const std::uint16_t a = FastAtan2::Angle(i, q);
    const auto d = static_cast<std::int16_t>(a - static_cast<std::uint16_t>(previousAngle_));
    previousAngle_ = static_cast<std::int16_t>(a);

    if (std::abs(static_cast<int>(d)) < 16000) {
        ++noReversalRun_;
        noReversalRun_ = std::min(noReversalRun_, 1 << 20);
    } else {
        noReversalRun_ = 0;
    }
    // Doubling folds the 180-degree modulation away; what is left is the phase noise.
    int e = std::abs(static_cast<int>(static_cast<std::int16_t>(2 * d)));
    // Small errors are forgiven: d = 30000 doubles to 60000, wraps to -5536 and adds nothing.
    e = e < 7000 ? 0 : e - 7000;
    qualitySum_ += e;
    if (++qualityCount_ >= kQualityPeriod) {
        int quality = qualitySum_ / kQualityPeriod / 256;
        // Twenty symbols without a reversal force the result to 0, however steady the phase.
        // Otherwise a mean excess of 2560 gives 31 - 10 = 21.
        if (quality > 31 || noReversalRun_ >= kQualityPeriod) {
            quality = 31;
        }
        signalQuality_ = 31 - quality;
        qualitySum_ = 0;
        qualityCount_ = 0;
    }
}

}  // namespace varkona
