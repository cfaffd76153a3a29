/*
 * Checks the fixed-point sine and cosine, where 65536 angle steps make one turn and 32767 is full
 * scale, at pinned points and then at every angle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "modem/dsp/SineTable.h"

namespace varkona {
namespace {

TEST(SineTable, PinnedEntriesAndQuadrants) {
    const auto& s = SineTable::Table();
    EXPECT_EQ(s[0], 0);
    // 32767 * sin(45 degrees) is 23169.8, so the entry is cut off, not rounded.
    EXPECT_EQ(s[8192], 23169);
    EXPECT_EQ(s[16384], 32767);

    const struct {
        std::uint16_t angle;
        int sin;
        int cos;
    } cases[] = {
        {0x0000, 0, 32767},  {0x2000, 23169, 23169}, {0x4000, 32767, 0},
        {0x8000, 0, -32767}, {0xC000, -32767, 0},    {0xE000, -23169, 23169},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(SineTable::Sin16(tc.angle), tc.sin) << tc.angle;
        EXPECT_EQ(SineTable::Cos16(tc.angle), tc.cos) << tc.angle;
    }
}

TEST(SineTable, MatchesSineAndCosineAllAround) {
    for (unsigned a = 0; a < 65536; ++a) {
        const double rad = a * 2.0 * M_PI / 65536.0;
        const auto angle = static_cast<std::uint16_t>(a);
        // The tolerance admits that cut-off, yet catches an angle one step out: near zero the sine
        // changes by about 3 per step.
        ASSERT_LE(std::abs(SineTable::Sin16(angle) - std::sin(rad) * 32767.0), 1.01) << a;
        ASSERT_LE(std::abs(SineTable::Cos16(angle) - std::cos(rad) * 32767.0), 1.01) << a;
    }
}

}  // namespace
}  // namespace varkona
