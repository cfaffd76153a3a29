/*
 * Turns symbols into line ends around a centre, keeps them in a ring and grades their angle by
 * colour. Add scales through PointFor and overwrites the oldest entry; ColourOf needs only the
 * stored point, since it compares the two sides as a ratio.
 */
#include "spectrum/PhaseScope.h"

#include <algorithm>
#include <cstdlib>

#include "modem/dsp/SineTable.h"

namespace varkona {

// At least one point, because Add takes a remainder by the ring's size.
PhaseScope::PhaseScope(int points) : points_(static_cast<std::size_t>(std::max(points, 1))) {}

ScopePoint PhaseScope::PointFor(std::int32_t packed, std::int32_t amplitude, int radius) {
    const auto phase = static_cast<std::uint16_t>(static_cast<std::uint32_t>(packed) >> 16);
    const std::int64_t a = std::clamp<std::int32_t>(amplitude, 0, kMaxAmplitude);
    const std::int64_t s = SineTable::Sin16(phase);
    const std::int64_t c = SineTable::Cos16(phase);
    // Shifts of negative values round towards minus infinity, as an arithmetic shift does.
    const std::int64_t sx = (s * radius) >> 8;
    // Negated because pixel rows grow downwards, which puts phase 0 at the top.
    const std::int64_t cy = (-c * radius) >> 8;
    // 102400 is 800 * 128, so full amplitude leaves sx / 128 and half amplitude half of that.
    return {static_cast<int>(a * sx / 102400), static_cast<int>(a * cy / 102400)};
}

void PhaseScope::Add(std::int32_t packed, std::int32_t amplitude) {
    // Scaled when stored: a later SetRadius leaves older points at their old size.
    points_[next_] = PointFor(packed, amplitude, radius_);
    next_ = (next_ + 1) % points_.size();
}

void PhaseScope::Clear() {
    std::fill(points_.begin(), points_.end(), ScopePoint{});
    next_ = 0;
}

ScopeColour PhaseScope::ColourOf(ModemMode mode, ScopePoint p) {
    const int ax = std::abs(p.x);
    const int ay = std::abs(p.y);
    auto threeWay = [](int q) {
        return q < 85 ? ScopeColour::Green : q < 215 ? ScopeColour::Yellow : ScopeColour::Red;
    };
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Bpsk63:  // BPSK: the phase flips or stays, lines lie on the vertical axis
            // The ratio is the sideways share in percent: 20 across and 40 up gives 50, green. A
            // flat line, or a point at the centre, gets 1000 and so red.
            return threeWay(ay == 0 ? 1000 : ax * 100 / ay);
        case ModemMode::Qpsk31: {  // QPSK: on either axis
            const int hi = std::max(ax, ay);
            // The smaller side over the larger treats both axes alike: 30 and 100 give 30, green.
            // The centre counts as 0, also green.
            const int q = hi == 0 ? 0 : 100 * std::min(ax, ay) / hi;
            return q < 37 ? ScopeColour::Green : ScopeColour::Red;
        }
        default:
            return threeWay(ax == 0 ? 1000 : ay * 100 / ax);
    }
}

int PhaseScope::SquareSide(int phaseScopeSize, int clientHeight) {
    int side = std::min(phaseScopeSize, clientHeight);
    // An odd side has a single middle pixel: 100 becomes 101, with radius 49.
    if (side % 2 == 0) {
        ++side;
    }
    return side;
}

}  // namespace varkona
