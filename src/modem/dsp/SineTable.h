#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// Quarter-wave sine table for 16-bit angles (65536 per turn): S[i] = sin(i/16384 quarter turns)
// scaled to 32767 and truncated toward zero, i = 0..16384.
class SineTable {
public:
    static constexpr int kSize = 16385;

    // The table, built on first use.
    static const std::array<std::int32_t, kSize>& Table();

    // Sine and cosine of a 16-bit angle, -32767..32767.
    static int Sin16(std::uint16_t angle) { return Sin16(Table().data(), angle); }
    static int Cos16(std::uint16_t angle) { return Cos16(Table().data(), angle); }

    // The same with the table passed in, for inner loops that hold it.
    static int Sin16(const std::int32_t* s, std::uint16_t angle) {
        const unsigned k = angle;
        if (k <= 16384) {
            return s[k];
        }
        if (k <= 32768) {
            return s[32768 - k];
        }
        if (k <= 49152) {
            return -s[k - 32768];
        }
        return -s[65536 - k];
    }
    static int Cos16(const std::int32_t* s, std::uint16_t angle) {
        const unsigned k = angle;
        if (k <= 16384) {
            return s[16384 - k];
        }
        if (k <= 32768) {
            return -s[k - 16384];
        }
        if (k <= 49152) {
            return -s[49152 - k];
        }
        return s[k - 49152];
    }
};

}  // namespace varkona
