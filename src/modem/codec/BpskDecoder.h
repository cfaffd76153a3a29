#pragma once

#include <cstdint>

#include "modem/codec/Decoder.h"
#include "modem/codec/VaricodeDecoder.h"

namespace varkona {

class CharacterOutput;
class ScopeOutput;

// BPSK31/BPSK63 decoder for one channel: differential phase decision per symbol with a tracked
// phase offset (the AFC's input), signal quality every 20 symbols, Varicode to characters.
class BpskDecoder : public Decoder {
public:
    static constexpr int kQualityPeriod = 20;

    explicit BpskDecoder(int channel = 0, CharacterOutput* output = nullptr);

    // Feeds one decided bit straight to the Varicode decoder (used by the FSK31 receiver).
    void BitInput(int bit) override { varicode_.DecodeBit(bit); }
    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override;
    // Clears the Varicode register; filters and quality carry on.
    void Reset() override { varicode_.Reset(); }
    void QualityUpdate(std::int32_t i, std::int32_t q, std::int32_t level) override;
    void ClearQuality() override;

    void SetCharacterOutput(CharacterOutput* output) { varicode_.SetOutput(output, channel_); }
    // Phase-scope listener, or null.
    void SetScopeOutput(ScopeOutput* scope) { scope_ = scope; }
    ScopeOutput* Scope() const { return scope_; }

    // Smoothed residual phase change per symbol as a 32-bit angle (2^32 per turn); settles at
    // two thirds of the mean change. The AFC reads it and clears it when retuning.
    std::int32_t PhaseOffsetEstimate() const { return phaseOffsetEstimate_; }
    void SetPhaseOffsetEstimate(std::int32_t value) { phaseOffsetEstimate_ = value; }

    // The last symbol's phase change against the reference, as a 32-bit angle.
    std::int32_t PhaseDifference() const { return phaseDifference_; }
    // The last bit given to the Varicode decoder.
    int LastBit() const { return lastBit_; }
    int ZeroRun() const { return varicode_.ZeroRun(); }
    int Channel() const { return channel_; }
    VaricodeDecoder& Varicode() { return varicode_; }

protected:
    // Magnitude value for the phase scope: 100 x (decades of power - 7). A zero vector counts
    // as power 1.
    static std::int32_t ScopeMagnitude(std::int32_t i, std::int32_t q);

    int channel_;
    VaricodeDecoder varicode_;
    ScopeOutput* scope_ = nullptr;
    std::int32_t referencePhase_ = 0;
    std::int32_t phaseDifference_ = 0;
    std::int32_t phaseOffsetEstimate_ = 0;
    std::int16_t previousAngle_ = 0;
    std::int32_t qualitySum_ = 0;
    std::int32_t qualityCount_ = 0;
    std::int32_t noReversalRun_ = 0;
    int lastBit_ = 0;
};

}  // namespace varkona
