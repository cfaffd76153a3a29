#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "modem/dsp/FastAtan2.h"

namespace varkona {
namespace {

TEST(FastAtan2, Table) {
    const auto& a = FastAtan2::Table();
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[128], 4836);
    EXPECT_EQ(a[256], 8192);
}

TEST(FastAtan2, PinnedVectors) {
    const struct {
        std::int32_t x;
        std::int32_t y;
        unsigned angle;
    } cases[] = {
        {1000, 1000, 0x2000},
        {-1000, 1000, 0x6000},
        {-1000, -1000, 0xA000},
        {1000, -1000, 0xE000},
        {0, -5, 0xC000},
        {0, 5, 0x4000},
        {0, 0, 0x4000},
        {-7, 0, 0x8000},
        {7, 0, 0x0000},
        // Tiny diagonal vectors round past the table's end: held at 45 degrees.
        {1, 1, 0x2000},
        {-3, 3, 0x6000},
        {100, 99, 0x2000 - 41},
        // Large magnitudes take the shifted-divisor branch.
        {1 << 24, 1 << 24, 0x2000},
        {INT_MAX, INT_MAX, 0x2000},
        {INT_MIN, INT_MIN, 0xA000},
        {INT_MIN, 1, 0x8000},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(FastAtan2::Angle(tc.x, tc.y), tc.angle) << tc.x << "," << tc.y;
    }
}

TEST(FastAtan2, FollowsAtan2AllAround) {
    // The slope index truncates, so a result can be up to one table step (1/256 rad, 41 units)
    // off the true angle; check that bound for small filter outputs and for ones beyond 2^23.
    for (double radius : {300.0, 5.0e4, 2.0e9}) {
        for (int step = 0; step < 3600; ++step) {
            const double rad = step * 2.0 * M_PI / 3600.0;
            const auto x = static_cast<std::int32_t>(std::lround(radius * std::cos(rad)));
            const auto y = static_cast<std::int32_t>(std::lround(radius * std::sin(rad)));
            const double truth =
                std::atan2(static_cast<double>(y), static_cast<double>(x)) * 65536.0 / (2.0 * M_PI);
            const int got = FastAtan2::Angle(x, y);
            const double diff = std::remainder(got - truth, 65536.0);
            ASSERT_LE(std::abs(diff), 41.0) << radius << " " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace varkona
