#pragma once

#include <cstdint>
#include <vector>

#include "base/ModemMode.h"

namespace varkona {

// One line of the phase scope, from the centre, in pixels (y grows downwards).
struct ScopePoint {
    int x = 0;
    int y = 0;
};

enum class ScopeColour { Green, Yellow, Red };

// The last symbols of the transmitting channel as lines from a centre: angle
// the phase difference (0 points up), length the amplitude.
class PhaseScope {
public:
    static constexpr int kWaterfallPoints = 16;
    static constexpr int kMaxAmplitude = 800;

    explicit PhaseScope(int points = kWaterfallPoints);

    // The radius new points are scaled to, in pixels.
    void SetRadius(int radius) { radius_ = radius; }
    int Radius() const { return radius_; }

    // Stores the point of a symbol: `packed` is the phase difference as a
    // 32-bit angle (its high 16 bits are used), `amplitude` 0..800 (clamped).
    void Add(std::int32_t packed, std::int32_t amplitude);
    void Clear();
    // The ring in storage order (the order they are drawn).
    const std::vector<ScopePoint>& Points() const { return points_; }

    // The point a symbol gives at `radius`.
    static ScopePoint PointFor(std::int32_t packed, std::int32_t amplitude, int radius);
    // How close a point lies to the ideal phases of `mode`:
    // vertical lines for BPSK, either axis for QPSK, horizontal for the others.
    static ScopeColour ColourOf(ModemMode mode, ScopePoint p);
    // The side of the waterfall's scope square: the setting, at most the view
    // height, made odd. The radius is side / 2 - 1.
    static int SquareSide(int phaseScopeSize, int clientHeight);

private:
    std::vector<ScopePoint> points_;
    std::size_t next_ = 0;
    int radius_ = 0;
};

}  // namespace varkona
