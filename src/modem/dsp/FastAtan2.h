#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// Table-driven arctangent on integers.
class FastAtan2 {
public:
    static constexpr int kTableSize = 257;

    // A[i] = atan(i/256) in 16-bit angle units, i = 0..256 (0..45 degrees).
    static const std::array<std::uint16_t, kTableSize>& Table();

    // The 16-bit angle of the vector (x, y), from the positive x axis towards positive y,
    // quantised to about 0.18 degrees. Any int32 inputs are accepted; (0, 0) gives 0x4000.
    static std::uint16_t Angle(std::int32_t x, std::int32_t y);
};

}  // namespace varkona
