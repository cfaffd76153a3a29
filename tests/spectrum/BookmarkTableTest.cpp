/*
 * Pins down how a bookmark table numbers, orders, moves and lays out its bookmarks. The numbering
 * and tuning tests fill a table, change it and compare the surviving (frequency, number) pairs in
 * slot order. The tag test lays out the labels for a rate, mode and width before it probes them by
 * pixel, because the hit test is given none of these and relies on the columns from the last
 * layout.
 */
#include "spectrum/BookmarkTable.h"
#include "spectrum/LevelHistory.h"

#include <gtest/gtest.h>

#include <vector>

namespace varkona {
namespace {

// Occupied slots as (frequency, number), in slot order.
std::vector<std::pair<int, int>> Occupied(const BookmarkTable& t) {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : t.Slots()) {
        // Free slots stay in the array with a negative number. 0 is a valid bookmark number, so it
        // must pass.
        if (s.number >= 0) {
            out.emplace_back(s.frequency, s.number);
        }
    }
    return out;
}

TEST(BookmarkTable, AddsWithTheSmallestFreeNumberAndKeepsFrequencyOrder) {
    BookmarkTable t;
    t.AddBookmark(1500);
    t.AddBookmark(700);
    t.AddBookmark(1100);
    // Numbers follow the order of adding, slots the order of frequency: 1500 came first and holds
    // 0, yet sits last.
    EXPECT_EQ(Occupied(t), (std::vector<std::pair<int, int>>{{700, 1}, {1100, 2}, {1500, 0}}));
    // Frees number 2, now the smallest gap, so 2000 gets 2 and not 3.
    t.Remove(t.Near(1100));
    t.AddBookmark(2000);
    EXPECT_EQ(Occupied(t), (std::vector<std::pair<int, int>>{{700, 1}, {1500, 0}, {2000, 2}}));
}

TEST(BookmarkTable, AnEleventhBookmarkMovesNumberNine) {
    BookmarkTable t;
    for (int i = 0; i < 10; ++i) {
        t.AddBookmark(500 + 200 * i);
    }
    EXPECT_EQ(t.Count(), 10);
    // Numbers 0 to 9 are taken, with 9 at 500 + 200 * 9 = 2300 Hz. The new bookmark takes over
    // number 9, so the count stays at ten.
    const int slot = t.AddBookmark(300);
    EXPECT_EQ(t.Count(), 10);
    EXPECT_EQ(t.Slots()[static_cast<std::size_t>(slot)].frequency, 300);
    EXPECT_EQ(t.Slots()[static_cast<std::size_t>(slot)].number, 9);
    for (const auto& [f, n] : Occupied(t)) {
        EXPECT_NE(f, 500 + 200 * 9) << "the old number 9 is gone";
    }
}

TEST(BookmarkTable, NotingAFrequencyMovesANearBookmarkAndAddsOnlyOnClicksWithAutoOn) {
    struct Case {
        const char* name;
        int hz;
        bool fromDrag, autoAdd;
        std::vector<std::pair<int, int>> expected;
    };
    // 1030 is 30 Hz from 1000 and 50 Hz from 1080, both under the 60 Hz limit, so number 1 moves
    // there and number 2 goes.
    const Case cases[] = {
        {"click near moves and removes the other near one",
         1030,
         false,
         false,
         {{700, 0}, {1030, 1}}},
        {"drag near moves", 1030, true, false, {{700, 0}, {1030, 1}}},
        {"click far, auto off: nothing", 1500, false, false, {{700, 0}, {1000, 1}, {1080, 2}}},
        {"drag far, auto on: nothing", 1500, true, true, {{700, 0}, {1000, 1}, {1080, 2}}},
        {"click far, auto on: added",
         1500,
         false,
         true,
         {{700, 0}, {1000, 1}, {1080, 2}, {1500, 3}}},
        {"exactly 60 Hz away is not near", 760, false, false, {{700, 0}, {1000, 1}, {1080, 2}}},
    };
    for (const Case& c : cases) {
        BookmarkTable t;
        t.AddBookmark(700);
        t.AddBookmark(1000);
        t.AddBookmark(1080);
        t.NoteFrequency(c.hz, c.fromDrag, c.autoAdd);
        EXPECT_EQ(Occupied(t), c.expected) << c.name;
    }
}

TEST(BookmarkTable, ToggleRemovesANearBookmarkOrAddsOne) {
    BookmarkTable t;
    EXPECT_TRUE(t.Toggle(1000));
    // 1040 is only 40 Hz from 1000, so this removes that bookmark, and false reports the removal.
    EXPECT_FALSE(t.Toggle(1040));
    EXPECT_EQ(t.Count(), 0);
}

TEST(BookmarkTable, TagsKeepTwelvePixelsApartAndAreFoundUnderThePointer) {
    BookmarkTable t;
    t.AddBookmark(1000);
    t.AddBookmark(1005);  // within 60 Hz is allowed when added directly
    t.LayoutLabels(11025, FrequencyMode::Tone, 1024);
    const int c0 = FreqToColumn(1000, 11025, FrequencyMode::Tone, 1024);
    // Free slots come first, so two bookmarks in ten slots sit at 8 and 9.
    EXPECT_EQ(t.Slots()[8].column, c0);
    EXPECT_EQ(t.Slots()[9].column, c0 + 12);
    const int h = 120;
    const int y0 = BookmarkTagRow(h);
    EXPECT_EQ(y0, 100);
    EXPECT_EQ(t.AtLabel(c0 + 12, y0 + 8, h), 9);
    EXPECT_EQ(t.AtLabel(c0 - 6, y0, h), 8);
    EXPECT_EQ(t.AtLabel(c0, y0 - 1, h), -1);
    EXPECT_EQ(t.AtLabel(c0 + 30, y0 + 8, h), -1);
    EXPECT_EQ(BookmarkTagRow(30), 25);

    // Mirrored: the second tag goes to the left of the first.
    t.LayoutLabels(11025, FrequencyMode::LowerSideband, 1024);
    // The axis now runs from the right, so the higher frequency is pushed left.
    EXPECT_EQ(t.Slots()[8].column, 1024 - c0);
    EXPECT_EQ(t.Slots()[9].column, 1024 - c0 - 12);
}

}  // namespace
}  // namespace varkona
