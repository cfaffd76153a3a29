#include "modem/codec/QpskSequenceDecoder.h"

#include <algorithm>

#include "modem/codec/QpskCode.h"

namespace varkona {

namespace {

// State index: quarter turn x 16 + the encoder register's four newest bits.
// How much less likely than idle any other register is at the start.
constexpr float kStartPenalty = 8.0f;

constexpr int Index(int quarter, int reg) {
    return quarter * 16 + reg;
}

}  // namespace

void QpskSequenceDecoder::Reset() {
    // Start from idle: the register full of 1s, any carrier phase.
    for (int t = 0; t < kStates; ++t) {
        metric_[static_cast<std::size_t>(t)] = (t & 15) == 15 ? 0.0f : -kStartPenalty;
    }
    // Path bits are encoder inputs, the complements of the Varicode bits: all 1 is idle.
    path_.fill(~std::uint64_t{0});
    quarter_ = 0;
    previousQuarter_ = 0;
    afterSilence_ = false;
}

int QpskSequenceDecoder::Step(std::complex<float> symbol) {
    // Correlation of the symbol with each absolute quarter turn (1, j, -1, -j).
    const float re = symbol.real();
    const float im = symbol.imag();
    const std::array<float, 4> corr = {re, im, -re, -im};
    // The matched filter's overlap term per phase change of 0, 1, 2, 3 quarter turns.
    // Digital silence keeps the phase, as the standard receiver reads it (Varicode 1 bits, so a
    // carrier lead-in that follows makes no character). A symbol after it has no neighbour
    // before it.
    const bool silent = re == 0.0f && im == 0.0f;
    const bool onset = afterSilence_ && !silent;
    const float share = silent ? -share_ : onset ? 0.0f : share_;
    afterSilence_ = silent;
    if (onset) {
        // A sender's encoder may start from any register (ours from all zeros) and any phase:
        // every state is as likely. What is still to be decided is the best path's.
        const auto best = static_cast<std::size_t>(
            std::max_element(metric_.begin(), metric_.end()) - metric_.begin());
        path_.fill(path_[best]);
        metric_.fill(0.0f);
    }
    const std::array<float, 4> overlap = {-share, 0.0f, share, 0.0f};
    std::array<float, kStates> metric{};
    std::array<std::uint64_t, kStates> path{};
    std::array<std::uint8_t, kStates> from{};
    float top = -1e30f;
    int best = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int reg = 0; reg < 16; ++reg) {
            // Predecessor register: this one shifted right, with either oldest bit.
            const std::uint64_t bit = static_cast<std::uint64_t>(reg & 1);
            float chosen = -1e30f;
            std::uint64_t chosenPath = 0;
            int chosenFrom = 0;
            for (int oldest = 0; oldest < 2; ++oldest) {
                const int k = reg | (oldest << 4);
                int s = QpskCode::kOutput[static_cast<std::size_t>(k)];
                if (inverted_) {
                    s = (4 - s) & 3;
                }
                const int previous = Index((quarter - s) & 3, (reg >> 1) | (oldest << 3));
                const float m = metric_[static_cast<std::size_t>(previous)] +
                                corr[static_cast<std::size_t>(quarter)] +
                                overlap[static_cast<std::size_t>(s)];
                if (m > chosen) {
                    chosen = m;
                    chosenPath = (path_[static_cast<std::size_t>(previous)] << 1) | bit;
                    chosenFrom = previous;
                }
            }
            const auto at = static_cast<std::size_t>(Index(quarter, reg));
            metric[at] = chosen;
            path[at] = chosenPath;
            from[at] = static_cast<std::uint8_t>(chosenFrom);
            if (chosen > top) {
                top = chosen;
                best = Index(quarter, reg);
            }
        }
    }
    for (int t = 0; t < kStates; ++t) {
        metric_[static_cast<std::size_t>(t)] = metric[static_cast<std::size_t>(t)] - top;
    }
    path_ = path;
    quarter_ = best >> 4;
    previousQuarter_ = from[static_cast<std::size_t>(best)] >> 4;
    const auto encoderBit = (path_[static_cast<std::size_t>(best)] >> (kDepth - 1)) & 1u;
    return encoderBit != 0 ? 0 : 1;
}

std::size_t QpskSequenceDecoder::Process(std::span<const std::complex<float>> in,
                                         std::span<std::uint8_t> out) {
    std::size_t n = 0;
    for (const auto s : in) {
        if (n >= out.size()) {
            break;
        }
        out[n++] = static_cast<std::uint8_t>(Step(s));
    }
    return n;
}

}  // namespace varkona
