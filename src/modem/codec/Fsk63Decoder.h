#pragma once

#include <array>
#include <cstdint>

#include "modem/codec/Decoder.h"
#include "modem/codec/Fsk63Code.h"

namespace varkona {

class CharacterOutput;

// FSK63 receive decoder. Keeps the last 51 soft bits and, on every bit, correlates the 17 that
// would make up one interleaved word (3 bits apart, from 51 down to 3 bits old) against every code
// word. Smoothed best and worst correlations per bit phase, for both polarities, pick the phase at
// which words are complete; a character is delivered when the bit phase comes round to it. So the
// decoder needs no word sync and copes with either sideband or alternation phase.
class Fsk63Decoder : public Decoder {
public:
    static constexpr int kStore = 51;
    static constexpr int kPhases = Fsk63Code::kBits;

    // Where characters go (may be null), and the channel index passed with them.
    void SetOutput(CharacterOutput* output, int channel) {
        output_ = output;
        channel_ = channel;
    }

    // FSK63 delivers soft values only; bits are ignored.
    void BitInput(int bit) override { (void)bit; }
    // One soft bit: level is the demodulator's value (positive and negative for the two tones);
    // i and q are unused.
    void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override;
    // The correlation state survives a reset: the decoder stays locked across filter resets.
    void Reset() override {}

    int BestPhase() const { return bestPhase_; }
    int BitPhase() const { return bitPhase_; }
    int Channel() const { return channel_; }

private:
    std::array<std::int32_t, kStore> store_{};
    int writePosition_ = 0;
    std::array<std::int32_t, 2 * kPhases> scores_{};
    int bitPhase_ = 0;
    int bestPhase_ = 0;
    bool alternation_ = false;
    int channel_ = 0;
    CharacterOutput* output_ = nullptr;
};

}  // namespace varkona
