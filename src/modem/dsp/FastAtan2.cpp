#include "modem/dsp/FastAtan2.h"

#include <cmath>

namespace varkona {

namespace {

std::array<std::uint16_t, FastAtan2::kTableSize> MakeAtan() {
    std::array<std::uint16_t, FastAtan2::kTableSize> a{};
    for (int i = 0; i < FastAtan2::kTableSize; ++i) {
        a[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::trunc(std::atan(i / 256.0) / 0.785398163375 * 8192.0));
    }
    return a;
}

}  // namespace

const std::array<std::uint16_t, FastAtan2::kTableSize>& FastAtan2::Table() {
    static const std::array<std::uint16_t, kTableSize> table = MakeAtan();
    return table;
}

std::uint16_t FastAtan2::Angle(std::int32_t x, std::int32_t y) {
    if (x == 0) {
        return y >= 0 ? 0x4000 : 0xC000;
    }
    if (y == 0) {
        return x >= 0 ? 0 : 0x8000;
    }
    const bool px = x > 0;
    const bool py = y > 0;
    // Magnitudes in unsigned so that INT32_MIN has one.
    const std::uint32_t ax =
        px ? static_cast<std::uint32_t>(x) : 0U - static_cast<std::uint32_t>(x);
    const std::uint32_t ay =
        py ? static_cast<std::uint32_t>(y) : 0U - static_cast<std::uint32_t>(y);

    std::uint32_t big;
    std::uint32_t small;
    bool swapped;
    unsigned base;
    if (ax > ay) {
        big = ax;
        small = ay;
        swapped = true;
        base = px ? 0x0000 : 0x8000;
    } else {
        big = ay;
        small = ax;
        swapped = false;
        base = py ? 0x4000 : 0xC000;
    }
    const bool add = (!swapped && px != py) || (swapped && px == py);

    std::uint64_t num = small;
    if (big >= 8388608U) {
        big >>= 8;
    } else {
        num *= 256U;
    }
    std::uint64_t index = (num + 128U) / big;
    // Rounding lets tiny or nearly diagonal vectors reach just past the last entry (45 degrees);
    // the slope can never exceed 1, so the last entry is the right answer there.
    if (index > 256U) {
        index = 256U;
    }
    const unsigned a = Table()[static_cast<std::size_t>(index)];
    return static_cast<std::uint16_t>(add ? base + a : base - a);
}

}  // namespace varkona
