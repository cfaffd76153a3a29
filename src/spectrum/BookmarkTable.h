#pragma once

#include <array>
#include <functional>
#include <vector>

#include "spectrum/SpectrumOverlay.h"
#include "spectrum/WaterfallSpan.h"

namespace varkona {

// Up to ten remembered audio frequencies, shown as numbered tags along the
// waterfall's bottom edge. Slots stay sorted by frequency; an empty slot has
// number -1. The main frame keeps them in the settings from one run to the next.
class BookmarkTable {
public:
    static constexpr int kSlots = 10;
    // Two frequencies closer than this (Hz) are the same station.
    static constexpr int kNearHz = 60;

    struct Slot {
        int frequency = 0;  // Hz
        int number = -1;    // 0..9 as shown on the tag, -1 empty
        int column = 0;     // x of the tag, from the last layout
    };

    // Bookkeeping of a tuned frequency: a bookmark within 60 Hz moves to
    // `hz` (and any other one within 60 Hz goes); with none near, a click
    // (not a drag) adds one when `autoAdd` is set. The caller skips this
    // while a seek runs.
    void NoteFrequency(int hz, bool fromDrag, bool autoAdd);
    // Adds a bookmark at `hz` with the smallest free number; when all ten
    // are held, the one numbered 9 moves there. Returns the slot.
    int AddBookmark(int hz);
    // Empties a slot (ignored out of range).
    void Remove(int slot);
    // Removes the first bookmark within 60 Hz of `hz`, or adds one there.
    // Returns true when one was added.
    bool Toggle(int hz);
    // The first occupied slot within 60 Hz of `hz`, or -1.
    int Near(int hz) const;

    // The tags' columns on a view `clientWidth` wide: each at its
    // frequency's column, kept at least 12 pixels from the previous tag
    // (to the left of it on a mirrored display, lower sideband).
    void LayoutLabels(int sampleRate, FrequencyMode freqMode, int clientWidth);
    // The same on a waterfall showing a span.
    void LayoutLabels(const WaterfallSpan& span);
    // The slot whose tag (from the last layout) lies under (x, y) of a view
    // `clientHeight` high, or -1.
    int AtLabel(int x, int y, int clientHeight) const;

    const std::array<Slot, kSlots>& Slots() const { return slots_; }
    int Count() const;
    int LastUsed() const { return lastUsed_; }
    void SetLastUsed(int slot) { lastUsed_ = slot; }
    int AutoCounter() const { return autoCounter_; }

private:
    void LayoutAt(bool mirrored, const std::function<int(double)>& column);
    void Sort();

    std::array<Slot, kSlots> slots_{};
    int autoCounter_ = 0;
    int lastUsed_ = -1;
};

// The top of the tag row on a view `clientHeight` pixels high.
int BookmarkTagRow(int clientHeight);
// The eight corners of a tag whose centre column is x, on the tag row y0.
std::vector<OverlayPoint> BookmarkTagOutline(int x, int y0);

}  // namespace varkona
