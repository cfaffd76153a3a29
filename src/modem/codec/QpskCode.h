#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// Tables of QPSK31's rate-1/2, constraint-length-5 convolutional code.
struct QpskCode {
    // Output symbol (phase change in quarter turns, 0..3) for each 5-bit encoder register k,
    // bit 0 newest: 2 * parity(k & 0x19) + parity(k & 0x17).
    static constexpr std::array<int, 32> kOutput = [] {
        std::array<int, 32> e{};
        for (int k = 0; k < 32; ++k) {
            int p1 = 0;
            int p2 = 0;
            for (int b = 0; b < 5; ++b) {
                p1 ^= ((k & 0x19) >> b) & 1;
                p2 ^= ((k & 0x17) >> b) & 1;
            }
            e[static_cast<std::size_t>(k)] = 2 * p1 + p2;
        }
        return e;
    }();

    // Branch metric between a received and an expected symbol: 0 same, 2 a quarter turn apart,
    // 3 opposite.
    static constexpr std::array<std::array<int, 4>, 4> kDistance = {{
        {0, 2, 3, 2},
        {2, 0, 2, 3},
        {3, 2, 0, 2},
        {2, 3, 2, 0},
    }};

    // Path metrics the 16 trellis states start from.
    static constexpr std::array<int, 16> kInitialMetric = {9, 10, 5, 7, 7, 5, 8, 9,
                                                           7, 5,  7, 6, 5, 4, 2, 0};

    // Received symbol for the signs of the rotated difference vector, indexed 2*[x<0] + [y<0].
    static constexpr std::array<int, 4> kQuadrant = {0, 3, 1, 2};
};

}  // namespace varkona
