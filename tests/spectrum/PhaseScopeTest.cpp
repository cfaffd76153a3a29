/*
 * Checks how a phase and an amplitude become a point on the scope, which colour that point gets in
 * each mode, and how the ring of recent points wraps and clears. Points are offsets from the
 * centre with y growing downwards, so up is negative.
 */
#include <gtest/gtest.h>

#include "spectrum/PhaseScope.h"

namespace varkona {
namespace {

TEST(PhaseScope, PointsTurnWithThePhaseAndGrowWithTheAmplitude) {
    struct Case {
        std::uint32_t packed;
        std::int32_t amplitude;
        int x, y;
    };
    // At full amplitude the negative side reaches -29 but the positive side only 28. Half
    // amplitude gives 14.5, cut to 14.
    const Case cases[] = {
        {0x00000000u, 800, 0, -29},                               // no phase change points up
        {0x80000000u, 800, 0, 28},                                // a reversal points down
        {0x40000000u, 800, 28, 0},                                // a quarter turn to the right
        {0xC0000000u, 800, -29, 0},  {0x0000FFFFu, 800, 0, -29},  // only the high 16 bits count
        {0x00000000u, 400, 0, -14},                               // quotients truncate towards zero
        {0x00000000u, 5000, 0, -29},                              // clamped to 800
        {0x00000000u, -7, 0, 0},                                  // clamped to 0
    };
    for (const Case& c : cases) {
        const ScopePoint p =
            PhaseScope::PointFor(static_cast<std::int32_t>(c.packed), c.amplitude, 29);
        EXPECT_EQ(p.x, c.x) << std::hex << c.packed << " " << std::dec << c.amplitude;
        EXPECT_EQ(p.y, c.y) << std::hex << c.packed << " " << std::dec << c.amplitude;
    }
}

TEST(PhaseScope, ColoursFollowTheIdealPhasesOfTheMode) {
    using C = ScopeColour;
    struct Case {
        int mode;
        ScopePoint p;
        ScopeColour colour;
    };
    // In mode 0, (20,-29) leans about 35 degrees from the vertical and is green, (29,20) about 55
    // degrees and is yellow. In mode 1, (20,20) lies midway between two axes and is red, while the
    // centre, which has no direction, is green.
    const Case cases[] = {
        {0, {0, -29}, C::Green}, {0, {20, -29}, C::Green}, {0, {29, 20}, C::Yellow},
        {0, {28, 0}, C::Red},    {11, {0, 28}, C::Green},  {1, {28, 0}, C::Green},
        {1, {0, -29}, C::Green}, {1, {20, 20}, C::Red},    {1, {0, 0}, C::Green},
        {2, {28, 0}, C::Green},  {2, {0, 28}, C::Red},     {4, {20, 29}, C::Yellow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseScope::ColourOf(ModeFromNumber(c.mode), c.p), c.colour)
            << "mode " << c.mode << " (" << c.p.x << "," << c.p.y << ")";
    }
}

TEST(PhaseScope, SquareIsOddAndTheRingWraps) {
    EXPECT_EQ(PhaseScope::SquareSide(60, 400), 61);
    // The limit of 40 is itself made odd, so the side may exceed it by one.
    EXPECT_EQ(PhaseScope::SquareSide(60, 40), 41);
    EXPECT_EQ(PhaseScope::SquareSide(61, 400), 61);

    PhaseScope scope;
    // Gives 30 - 1 = 29, the radius used for the points above.
    scope.SetRadius(61 / 2 - 1);
    for (int i = 0; i < PhaseScope::kWaterfallPoints; ++i) {
        scope.Add(0, 800);
    }
    scope.Add(static_cast<std::int32_t>(0x80000000u), 800);  // overwrites the oldest
    ASSERT_EQ(scope.Points().size(), 16u);
    // Index 0 is a place in the ring, not the oldest point: it now holds the newest.
    EXPECT_EQ(scope.Points()[0].y, 28);
    EXPECT_EQ(scope.Points()[1].y, -29);
    scope.Clear();
    EXPECT_EQ(scope.Points()[1].y, 0);
}

}  // namespace
}  // namespace varkona
