/*
 * Holds ten slots in one array and serves both the bookkeeping of frequencies and the placing and
 * hit testing of their tags. NoteFrequency and AddBookmark finish with Sort, so a slot index is
 * good only until the next such call, while a bookmark's number stays with it. Empty slots keep
 * their old frequency and still take part in the sort. LayoutLabels stores the tag columns that
 * AtLabel later compares with the pointer, so a layout has to come before a hit test.
 */
#include "spectrum/BookmarkTable.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "spectrum/LevelHistory.h"

namespace varkona {

namespace {
constexpr int kLabelGap = 12;       // pixels between neighbouring tags
constexpr int kLabelHalfWidth = 6;  // a click this close to a tag's column hits it
constexpr int kTagHeight = 16;
}  // namespace

// The limit is strict: 59 Hz away matches, 60 does not. The lowest slot wins, not the closest:
// with bookmarks at 1000 and 1050, asking for 1045 finds 1000.
int BookmarkTable::Near(int hz) const {
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        if (s.number >= 0 && std::abs(s.frequency - hz) < kNearHz) {
            return i;
        }
    }
    return -1;
}

int BookmarkTable::Count() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.number >= 0; }));
}

void BookmarkTable::NoteFrequency(int hz, bool fromDrag, bool autoAdd) {
    const int found = Near(hz);
    if (found < 0) {
        if (!fromDrag && autoAdd) {
            // Counts automatic adds modulo ten; the bookmark's number is still chosen by
            // AddBookmark.
            autoCounter_ = (autoCounter_ + 1) % kSlots;
            AddBookmark(hz);
        }
        return;
    }
    // Distance is taken from the new frequency, so the move can swallow a neighbour: with 1000 and
    // 1070 stored, noting 1040 empties the second and moves the first to 1040.
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots_[static_cast<std::size_t>(i)];
        if (i != found && s.number >= 0 && std::abs(s.frequency - hz) < kNearHz) {
            s.number = -1;
        }
    }
    slots_[static_cast<std::size_t>(found)].frequency = hz;
    Sort();
}

int BookmarkTable::AddBookmark(int hz) {
    std::array<bool, kSlots> held{};
    for (const Slot& s : slots_) {
        if (s.number >= 0) {
            held[static_cast<std::size_t>(s.number)] = true;
        }
    }
    // Gaps are filled first: with 0, 1 and 3 held, the new bookmark becomes 2.
    int number = 0;
    while (number < kSlots && held[static_cast<std::size_t>(number)]) {
        ++number;
    }
    int slot = -1;
    if (number == kSlots) {
        // All ten are held: the last-numbered one moves.
        for (int i = 0; i < kSlots; ++i) {
            if (slots_[static_cast<std::size_t>(i)].number == kSlots - 1) {
                slot = i;
            }
        }
        slots_[static_cast<std::size_t>(slot)].frequency = hz;
    } else {
        for (int i = 0; i < kSlots && slot < 0; ++i) {
            if (slots_[static_cast<std::size_t>(i)].number < 0) {
                slot = i;
            }
        }
        slots_[static_cast<std::size_t>(slot)].frequency = hz;
        slots_[static_cast<std::size_t>(slot)].number = number;
    }
    // Keep the order; follow the new bookmark to its place.
    const int tagNumber = slots_[static_cast<std::size_t>(slot)].number;
    // Sorting may carry the slot elsewhere, so it is found again by its number, which no other
    // occupied slot shares.
    Sort();
    for (int i = 0; i < kSlots; ++i) {
        if (slots_[static_cast<std::size_t>(i)].number == tagNumber) {
            return i;
        }
    }
    return slot;
}

// The frequency stays behind, so the order is unchanged and no sort is needed.
void BookmarkTable::Remove(int slot) {
    if (slot >= 0 && slot < kSlots) {
        slots_[static_cast<std::size_t>(slot)].number = -1;
        if (lastUsed_ == slot) {
            lastUsed_ = -1;
        }
    }
}

bool BookmarkTable::Toggle(int hz) {
    if (const int slot = Near(hz); slot >= 0) {
        Remove(slot);
        return false;
    }
    AddBookmark(hz);
    return true;
}

// Bubble sort. Equal frequencies are not swapped, or the loop would never end. The last-used index
// is moved along with each swap so that it keeps pointing at the same bookmark.
void BookmarkTable::Sort() {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (std::size_t i = 0; i + 1 < slots_.size(); ++i) {
            if (slots_[i].frequency > slots_[i + 1].frequency) {
                std::swap(slots_[i], slots_[i + 1]);
                if (lastUsed_ == static_cast<int>(i)) {
                    lastUsed_ = static_cast<int>(i + 1);
                } else if (lastUsed_ == static_cast<int>(i + 1)) {
                    lastUsed_ = static_cast<int>(i);
                }
                swapped = true;
            }
        }
    }
}

void BookmarkTable::LayoutLabels(int sampleRate, FrequencyMode freqMode, int clientWidth) {
    LayoutAt(freqMode == FrequencyMode::LowerSideband,
             [&](double hz) { return FreqToColumn(hz, sampleRate, freqMode, clientWidth); });
}

void BookmarkTable::LayoutLabels(const WaterfallSpan& span) {
    LayoutAt(span.mirrored(), [&](double hz) { return span.FreqToColumn(hz); });
}

void BookmarkTable::LayoutAt(bool mirrored, const std::function<int(double)>& column) {
    // Lets the first tag stand anywhere up to column 9987 when mirrored, or from -88 upwards
    // otherwise.
    int previous = mirrored ? 9987 + kLabelGap : -88 - kLabelGap;
    for (Slot& s : slots_) {
        if (s.number < 0) {
            continue;
        }
        int x = column(s.frequency);
        // Rising frequencies run leftwards on a mirrored view, so the push goes that way too.
        // Columns 100, 105, 130 become 100, 112, 130; mirrored, 900 and 895 become 900 and 888.
        x = mirrored ? std::min(x, previous - kLabelGap) : std::max(x, previous + kLabelGap);
        s.column = x;
        previous = x;
    }
}

int BookmarkTable::AtLabel(int x, int y, int clientHeight) const {
    const int y0 = BookmarkTagRow(clientHeight);
    if (y < y0 || y > y0 + kTagHeight) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        // Tags 12 pixels apart share the column midway between them; the lower slot gets the
        // click.
        if (s.number >= 0 && std::abs(s.column - x) <= kLabelHalfWidth) {
            return i;
        }
    }
    return -1;
}

int BookmarkTagRow(int clientHeight) {
    // A view 300 high puts the row at 280; below 45 the row stays at 25.
    return std::max(clientHeight - 20, 25);
}

std::vector<OverlayPoint> BookmarkTagOutline(int x, int y0) {
    return {{x - 4, y0},      {x + 3, y0},      {x + 6, y0 + 2},  {x + 6, y0 + 14},
            {x + 4, y0 + 16}, {x - 4, y0 + 16}, {x - 6, y0 + 14}, {x - 6, y0 + 2}};
}

}  // namespace varkona
