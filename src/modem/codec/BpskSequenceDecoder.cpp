#include "modem/codec/BpskSequenceDecoder.h"

namespace varkona {

void BpskSequenceDecoder::Reset() {
    metric_ = {0.0f, 0.0f};
    path_ = {0, 0};
    sign_ = 1;
    previousSign_ = 1;
    afterSilence_ = false;
}

int BpskSequenceDecoder::Step(float symbol) {
    // Digital silence keeps the phase: 1 bits, as the standard receiver reads it, so a
    // transmitter's carrier lead-in that follows makes no character. The first symbol after it
    // has no neighbour before it, so no share of one: its bit ties and comes out 1 as well.
    const bool silent = symbol == 0.0f;
    const float share = silent ? -share_ : afterSilence_ ? 0.0f : share_;
    afterSilence_ = silent;
    // State 0: the last symbol was +1, state 1: -1.
    std::array<float, 2> metric{};
    std::array<std::uint64_t, 2> path{};
    for (int next = 0; next < 2; ++next) {
        const float a = next == 0 ? 1.0f : -1.0f;
        // Coming from the same sign (bit 1) or from the other one (bit 0).
        const float same = metric_[static_cast<std::size_t>(next)] + a * symbol - share;
        const float other = metric_[static_cast<std::size_t>(1 - next)] + a * symbol + share;
        if (same >= other) {
            metric[static_cast<std::size_t>(next)] = same;
            path[static_cast<std::size_t>(next)] =
                (path_[static_cast<std::size_t>(next)] << 1) | 1u;
        } else {
            metric[static_cast<std::size_t>(next)] = other;
            path[static_cast<std::size_t>(next)] = path_[static_cast<std::size_t>(1 - next)] << 1;
        }
    }
    const std::size_t best = metric[0] >= metric[1] ? 0 : 1;
    const float top = metric[best];
    metric_ = {metric[0] - top, metric[1] - top};
    sign_ = best == 0 ? 1 : -1;
    previousSign_ = (path[best] & 1u) != 0 ? sign_ : -sign_;
    path_ = path;
    return static_cast<int>((path_[best] >> (kDepth - 1)) & 1u);
}

std::size_t BpskSequenceDecoder::Process(std::span<const float> in, std::span<std::uint8_t> out) {
    std::size_t n = 0;
    for (const float s : in) {
        if (n >= out.size()) {
            break;
        }
        out[n++] = static_cast<std::uint8_t>(Step(s));
    }
    return n;
}

}  // namespace varkona
