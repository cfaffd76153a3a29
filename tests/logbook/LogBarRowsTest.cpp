#include "logbook/LogBarRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varkona {
namespace {

struct Place {
    int row, x, width;
    bool operator==(const LogBarPlace& p) const {
        return row == p.row && x == p.x && width == p.width;
    }
};

std::string Text(const LogBarPlace& p) {
    return "{" + std::to_string(p.row) + ", " + std::to_string(p.x) + ", " +
           std::to_string(p.width) + "}";
}

TEST(LogBarRows, GroupsWrapIntoRowsAndShareTheSpareWidth) {
    // Two stretching fields (shares 1 and 3) and a fixed button group.
    const std::vector<LogBarItem> items = {{40, 60, 1}, {50, 80, 3}, {90, 100, 0}};
    const struct {
        int width;
        std::vector<Place> expected;
    } cases[] = {
        // Everything in one row; 72 spare pixels go 18 / 54 to the fields.
        {320, {{0, 0, 78}, {0, 82, 134}, {0, 220, 100}}},
        // Exactly the preferred widths.
        {248, {{0, 0, 60}, {0, 64, 80}, {0, 148, 100}}},
        // Short of the preferred widths but not of the minimums: still one
        // row, the missing pixel taken from a group that has some to spare.
        {247, {{0, 0, 59}, {0, 63, 80}, {0, 147, 100}}},
        // One pixel short of the minimums: the buttons start a second row, the
        // fields take the first row's room (the rounding rest to the last),
        // the fixed buttons keep their width.
        {187, {{0, 0, 70}, {0, 74, 113}, {1, 0, 100}}},
        // The fields share a row below their preferred widths, each giving
        // up width by what it has above its minimum (20 : 30; the rounding
        // rest from the first).
        {120, {{0, 0, 50}, {0, 54, 66}, {1, 0, 100}}},
        // Each group alone, narrowed where needed, never below its minimum.
        {70, {{0, 0, 70}, {1, 0, 70}, {2, 0, 90}}},
        {10, {{0, 0, 40}, {1, 0, 50}, {2, 0, 90}}},
    };
    for (const auto& c : cases) {
        const auto places = LayOutLogBar(items, c.width, 4);
        ASSERT_EQ(places.size(), c.expected.size()) << c.width;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_TRUE(c.expected[i] == places[i])
                << "width " << c.width << " group " << i << ": " << Text(places[i]);
        }
    }
}

TEST(LogBarRows, NoGroupOverlapsAnotherAtAnyWidth) {
    const std::vector<LogBarItem> items = {{70, 110, 2}, {60, 100, 2}, {60, 100, 2}, {50, 60, 0},
                                           {50, 60, 0},  {70, 90, 0},  {90, 200, 4}, {190, 190, 0}};
    for (int width = 190; width <= 2000; ++width) {
        const auto places = LayOutLogBar(items, width, 4);
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_GE(places[i].width, items[i].minimum) << width;
            EXPECT_LE(places[i].x + places[i].width, width) << width << " group " << i;
            if (i > 0 && places[i].row == places[i - 1].row) {
                EXPECT_GE(places[i].x, places[i - 1].x + places[i - 1].width + 4) << width;
            } else if (i > 0) {
                EXPECT_EQ(places[i].row, places[i - 1].row + 1) << width;
                EXPECT_EQ(places[i].x, 0) << width;
            }
        }
    }
    EXPECT_EQ(LogBarRowCount(LayOutLogBar(items, 2000, 4)), 1);
    // Rows fill up to their groups' minimums: 0 1 | 2 3 4 | 5 6 | 7.
    EXPECT_EQ(LogBarRowCount(LayOutLogBar(items, 190, 4)), 4);
    EXPECT_EQ(LogBarRowCount({}), 0);
}

}  // namespace
}  // namespace varkona
