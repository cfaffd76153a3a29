#pragma once

#include <array>
#include <cstdint>

#include "modem/codec/BpskDecoder.h"

namespace varkona {

// QPSK31 decoder: differential quadrant decision per symbol, 16-state Viterbi decoder of the
// rate-1/2 convolutional code with a majority decision 20 symbols back, a phase-offset estimate
// taken modulo a quarter turn, and signal quality every 30 symbols. The decoded bits are 20
// symbols behind the received ones.
class QpskDecoder : public BpskDecoder {
public:
    static constexpr int kStates = 16;
    static constexpr int kQualityPeriod = 30;
    static constexpr int kDecisionDepth = 20;

    explicit QpskDecoder(int channel = 0, CharacterOutput* output = nullptr);

    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override;
    // Clears the Varicode register and the previous vector and restarts the trellis.
    void Reset() override;
    void QualityUpdate(std::int32_t i, std::int32_t q, std::int32_t level) override;

    // Sideband-inverted symbol map (+90 and -90 degrees exchanged).
    void SetInverted(bool inverted) { inverted_ = inverted; }
    bool Inverted() const { return inverted_; }

    // Survivor state of trellis state t (0..15).
    std::int32_t Metric(int t) const { return metric_[static_cast<std::size_t>(t)]; }
    std::uint32_t Path(int t) const { return path_[static_cast<std::size_t>(t)]; }

private:
    std::int32_t prevA_ = 0;
    std::int32_t prevB_ = 0;
    std::array<std::int32_t, kStates> metric_{};
    std::array<std::uint32_t, kStates> path_{};
    bool inverted_ = false;
};

}  // namespace varkona
