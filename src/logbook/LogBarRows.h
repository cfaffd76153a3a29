#pragma once

#include <span>
#include <vector>

namespace varkona {

// One group of the log bar (a label with its field, or the buttons): the
// widths it can take and its share of spare room.
struct LogBarItem {
    int minimum = 0;    // narrowest width that still shows it whole
    int preferred = 0;  // width it asks for
    int stretch = 0;    // share of a row's spare width; 0 keeps the preferred width
};

// Where a group goes: its row (from 0), its left edge and its width.
struct LogBarPlace {
    int row = 0;
    int x = 0;
    int width = 0;
};

// Lays the groups out left to right in rows of `width` pixels with `spacing`
// between neighbours. A group that does not fit even at its minimum width
// starts a new row. A row's spare width goes to its stretching groups by
// their shares; a row too narrow for the preferred widths narrows its groups
// by what each has above its minimum, never below it.
std::vector<LogBarPlace> LayOutLogBar(std::span<const LogBarItem> items, int width, int spacing);

// Rows used by a layout (0 for no groups).
int LogBarRowCount(const std::vector<LogBarPlace>& places);

}  // namespace varkona
