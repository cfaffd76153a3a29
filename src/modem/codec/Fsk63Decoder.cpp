/*
 * Recovers characters from interleaved soft bits without word sync, by trying a complete word at
 * every bit. Each call correlates the stored bits first and stores the new one afterwards, then
 * updates the scores of the current bit phase and delivers a character if that phase leads.
 */
#include "modem/codec/Fsk63Decoder.h"

#include "modem/codec/CharacterOutput.h"

namespace varkona {

void Fsk63Decoder::SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) {
    (void)i;
    (void)q;
    alternation_ = !alternation_;
    // Undoes the sender's alternate inversion; starting on the wrong symbol only negates every
    // value, which the inverted scores catch. The division leaves headroom, since 17 x 3355443
    // smoothed to about eight times that stays within 32 bits.
    const std::int32_t v = alternation_ ? level / 640 : -(level / 640);

    // The 17 soft bits of the word whose last bit came 3 bits ago: bit 0 is the value 51 bits
    // old, about to be overwritten, and bit j the one 3 * j bits younger.
    std::array<std::int32_t, Fsk63Code::kBits> x{};
    for (int j = 0; j < Fsk63Code::kBits; ++j) {
        // Adding 3 * kStore keeps the left side of % positive; the lowest case is 0 - 48 + 153 =
        // 105.
        const int slot = (writePosition_ - 3 * j + 3 * kStore) % kStore;
        x[static_cast<std::size_t>(j)] = store_[static_cast<std::size_t>(slot)];
    }

    std::int32_t best = 0;
    int bestIndex = 0;
    std::int32_t worst = 0;
    int worstIndex = 0;
    for (int n = 0; n < Fsk63Code::kSearchWords; ++n) {
        const std::uint32_t word = Fsk63Code::kWords[static_cast<std::size_t>(n)];
        std::int32_t s = 0;
        for (int j = 0; j < Fsk63Code::kBits; ++j) {
            const std::int32_t xj = x[static_cast<std::size_t>(j)];
            s += ((word >> j) & 1U) != 0 ? xj : -xj;
        }
        if (s > best) {
            best = s;
            bestIndex = n;
        }
        if (s < worst) {
            worst = s;
            worstIndex = n;
        }
    }

    store_[static_cast<std::size_t>(writePosition_)] = v;

    std::int32_t& upright = scores_[static_cast<std::size_t>(bitPhase_)];
    std::int32_t& inverted = scores_[static_cast<std::size_t>(bitPhase_ + kPhases)];
    upright = upright - (upright >> 3) + best;
    // worst is never above 0, so subtracting it makes a strong inverted match raise this score.
    inverted = inverted - (inverted >> 3) - worst;

    std::int32_t top = 0;
    for (int p = 0; p < 2 * kPhases; ++p) {
        if (scores_[static_cast<std::size_t>(p)] > top) {
            top = scores_[static_cast<std::size_t>(p)];
            bestPhase_ = p;
        }
    }

    // Indices 256 to 259, idle among them, produce no character.
    if (bitPhase_ == bestPhase_ && output_ != nullptr && bestIndex < 256) {
        output_->Character(channel_, bestIndex);
    } else if (bitPhase_ + kPhases == bestPhase_ && output_ != nullptr && worstIndex < 256) {
        output_->Character(channel_, worstIndex);
    }

    bitPhase_ = (bitPhase_ + 1) % kPhases;
    writePosition_ = writePosition_ == 0 ? kStore - 1 : writePosition_ - 1;
}

}  // namespace varkona
