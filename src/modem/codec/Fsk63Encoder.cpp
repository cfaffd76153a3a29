/*
 * Spreads code words over a circular store that NextSymbol reads one slot at a time, loading idle
 * whenever a word's 17 slots have passed.
 */
#include "modem/codec/Fsk63Encoder.h"

#include "modem/codec/Fsk63Code.h"

namespace varkona {

void Fsk63Encoder::LoadCharacter(int code) {
    const std::uint32_t word =
        code >= 0 && code < Fsk63Code::kIndexLimit ? Fsk63Code::Word(code) : 0U;
    for (int i = 0; i < Fsk63Code::kBits; ++i) {
        // Words loaded 17 slots apart differ modulo 3, so three overlapping words never share a
        // slot.
        const auto slot = static_cast<std::size_t>((3 * i + readPosition_) % kStore);
        store_[slot] = static_cast<std::uint8_t>((word >> i) & 1U);
    }
}

int Fsk63Encoder::NextSymbol() {
    const int bit = store_[static_cast<std::size_t>(readPosition_)];
    readPosition_ = (readPosition_ + 1) % kStore;
    if (++bitCount_ >= Fsk63Code::kBits) {
        bitCount_ = 0;
        characterDone_ = true;
        // The read position has already moved on, so a character loaded next overwrites exactly
        // these slots.
        LoadCharacter(Fsk63Code::kIdleIndex);
    } else {
        characterDone_ = false;
    }
    alternation_ = !alternation_;
    return bit ^ (alternation_ ? 1 : 0);
}

void Fsk63Encoder::Reset() {
    store_.fill(0);
    readPosition_ = 0;
}

}  // namespace varkona
