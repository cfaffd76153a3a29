#include "modem/codec/QpskDecoder.h"

#include <cmath>
#include <cstdlib>

#include "modem/codec/QpskCode.h"
#include "modem/dsp/FastAtan2.h"
#include "modem/receive/ScopeOutput.h"

namespace varkona {

QpskDecoder::QpskDecoder(int channel, CharacterOutput* output) : BpskDecoder(channel, output) {
    QpskDecoder::Reset();
}

void QpskDecoder::Reset() {
    varicode_.Reset();
    prevA_ = 0;
    prevB_ = 0;
    for (int t = 0; t < kStates; ++t) {
        metric_[static_cast<std::size_t>(t)] =
            QpskCode::kInitialMetric[static_cast<std::size_t>(t)];
        // t - 16: every initial path has its upper bits set, so the first decisions are idle.
        path_[static_cast<std::size_t>(t)] = static_cast<std::uint32_t>(t) - 16U;
    }
}

void QpskDecoder::SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) {
    QualityUpdate(i, q, level);

    // 18-bit angle: 2^18 per turn.
    const auto phase = static_cast<std::int32_t>(
        std::trunc(std::atan2(static_cast<double>(q), static_cast<double>(i)) * 41721.0));
    const std::uint32_t change =
        static_cast<std::uint32_t>(phase) - static_cast<std::uint32_t>(referencePhase_);
    phaseDifference_ = static_cast<std::int32_t>(change * 16384U);
    if (scope_ != nullptr) {
        scope_->ScopeValue(channel_, phaseDifference_, ScopeMagnitude(i, q));
    }
    // The change modulo a quarter turn, -45..+45 degrees.
    const auto r = static_cast<std::int16_t>(change & 0xFFFFU);
    referencePhase_ = phase;
    phaseOffsetEstimate_ -= (phaseOffsetEstimate_ >> 7) + (phaseOffsetEstimate_ >> 8);
    phaseOffsetEstimate_ += 200 * r;

    // Differential quadrant decision on the vector rotated by the previous one.
    const std::int32_t a = i >> 17;
    const std::int32_t b = q >> 17;
    const std::int32_t dot = a * prevA_ + b * prevB_;
    const std::int32_t cross = b * prevA_ - a * prevB_;
    const std::int32_t x = dot + cross;
    const std::int32_t y = dot - cross;
    int received = QpskCode::kQuadrant[static_cast<std::size_t>(2 * (x < 0) + (y < 0))];
    prevA_ = a;
    prevB_ = b;
    if (inverted_) {
        received = (4 - received) & 3;
    }

    // Viterbi step: each state t has predecessors t/2 and t/2 + 8 via the 5-bit values j = t
    // and j = t + 16.
    std::array<std::int32_t, 2 * kStates> candidate;
    std::array<std::uint32_t, 2 * kStates> candidatePath;
    std::int32_t smallest = 255;
    const auto& dist = QpskCode::kDistance[static_cast<std::size_t>(received)];
    for (int j = 0; j < 2 * kStates; ++j) {
        const auto from = static_cast<std::size_t>(j >> 1);
        const auto ju = static_cast<std::size_t>(j);
        candidate[ju] = dist[static_cast<std::size_t>(QpskCode::kOutput[ju])] + metric_[from];
        candidatePath[ju] = (path_[from] << 1) + static_cast<std::uint32_t>(j & 1);
        if (candidate[ju] < smallest) {
            smallest = candidate[ju];
        }
    }
    int votes = 0;
    for (int t = 0; t < kStates; ++t) {
        const auto tu = static_cast<std::size_t>(t);
        const std::size_t k = candidate[tu] < candidate[tu + kStates] ? tu : tu + kStates;
        metric_[tu] = candidate[k] - smallest;
        path_[tu] = candidatePath[k];
        votes += static_cast<int>((path_[tu] >> kDecisionDepth) & 1U);
    }
    // Path bits are the complemented Varicode bits: a minority of set bits is a 1.
    lastBit_ = votes < kStates / 2 ? 1 : 0;
    varicode_.DecodeBit(lastBit_);
}

void QpskDecoder::QualityUpdate(std::int32_t i, std::int32_t q, std::int32_t level) {
    (void)level;
    const std::uint16_t angle = FastAtan2::Angle(i, q);
    const auto d = static_cast<std::int16_t>(angle - static_cast<std::uint16_t>(previousAngle_));
    previousAngle_ = static_cast<std::int16_t>(angle);
    // Four times the change folds the quarter-turn modulation away.
    int e = std::abs(static_cast<int>(static_cast<std::int16_t>(4 * d)));
    e = e < 7000 ? 0 : e - 7000;
    qualitySum_ += e;
    if (++qualityCount_ >= kQualityPeriod) {
        int quality = qualitySum_ / kQualityPeriod / 256;
        if (quality > 31) {
            quality = 31;
        }
        signalQuality_ = 31 - quality;
        qualitySum_ = 0;
        qualityCount_ = 0;
    }
}

}  // namespace varkona
