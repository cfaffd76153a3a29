#include "modem/codec/QpskSequenceDecoder.h"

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
}

int QpskSequenceDecoder::Step(std::complex<float> symbol) {
    // Correlation of the symbol with each absolute quarter turn (1, j, -1, -j).
    const float re = symbol.real();
    const float im = symbol.imag();
    const std::array<float, 4> corr = {re, im, -re, -im};
    // The matched filter's overlap term per phase change of 0, 1, 2, 3 quarter turns.
    const std::array<float, 4> overlap = {-share_, 0.0f, share_, 0.0f};
    std::array<float, kStates> metric{};
    std::array<std::uint64_t, kStates> path{};
    float top = -1e30f;
    int best = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int reg = 0; reg < 16; ++reg) {
            // Predecessor register: this one shifted right, with either oldest bit.
            const std::uint64_t bit = static_cast<std::uint64_t>(reg & 1);
            float chosen = -1e30f;
            std::uint64_t chosenPath = 0;
            for (int oldest = 0; oldest < 2; ++oldest) {
                const int k = reg | (oldest << 4);
                int s = QpskCode::kOutput[static_cast<std::size_t>(k)];
                if (inverted_) {
                    s = (4 - s) & 3;
                }
                const int from = Index((quarter - s) & 3, (reg >> 1) | (oldest << 3));
                const float m = metric_[static_cast<std::size_t>(from)] +
                                corr[static_cast<std::size_t>(quarter)] +
                                overlap[static_cast<std::size_t>(s)];
                if (m > chosen) {
                    chosen = m;
                    chosenPath = (path_[static_cast<std::size_t>(from)] << 1) | bit;
                }
            }
            const auto at = static_cast<std::size_t>(Index(quarter, reg));
            metric[at] = chosen;
            path[at] = chosenPath;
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
