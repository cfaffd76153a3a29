#include "logbook/LogBarRows.h"

#include <algorithm>

namespace varkona {

namespace {

// Sets the widths and left edges of items [first, last), all in one row.
void FillRow(std::span<const LogBarItem> items, std::size_t first, std::size_t last, int width,
             int spacing, std::vector<LogBarPlace>& places) {
    int used = spacing * static_cast<int>(last - first - 1);
    int stretchSum = 0;
    for (std::size_t i = first; i < last; ++i) {
        used += items[i].preferred;
        stretchSum += std::max(items[i].stretch, 0);
        places[i].width = items[i].preferred;
    }
    int spare = width - used;
    if (spare > 0 && stretchSum > 0) {
        // Shares by stretch; the rounding rest goes to the last stretching group.
        int given = 0;
        std::size_t lastStretching = first;
        for (std::size_t i = first; i < last; ++i) {
            if (items[i].stretch > 0) {
                const int share =
                    static_cast<int>(static_cast<long long>(spare) * items[i].stretch / stretchSum);
                places[i].width += share;
                given += share;
                lastStretching = i;
            }
        }
        places[lastStretching].width += spare - given;
    } else if (spare < 0) {
        // The row holds its groups at their minimums (else it would have been
        // broken earlier): each gives up width by what it has above its
        // minimum; a lone group wider than the row stays at its minimum.
        long long room = 0;
        for (std::size_t i = first; i < last; ++i) {
            room += items[i].preferred - items[i].minimum;
        }
        const long long need = std::min<long long>(-spare, room);
        long long taken = 0;
        for (std::size_t i = first; i < last && room > 0; ++i) {
            const int above = items[i].preferred - items[i].minimum;
            if (above > 0) {
                const auto give = static_cast<int>(need * above / room);
                places[i].width -= give;
                taken += give;
            }
        }
        // The rounding rest, from whoever still has width above the minimum.
        for (std::size_t i = first; i < last && taken < need; ++i) {
            const auto give = static_cast<int>(
                std::min<long long>(need - taken, places[i].width - items[i].minimum));
            places[i].width -= give;
            taken += give;
        }
    }
    int x = 0;
    for (std::size_t i = first; i < last; ++i) {
        places[i].x = x;
        x += places[i].width + spacing;
    }
}

}  // namespace

std::vector<LogBarPlace> LayOutLogBar(std::span<const LogBarItem> items, int width, int spacing) {
    std::vector<LogBarPlace> places(items.size());
    std::size_t first = 0;
    int row = 0;
    int rowWidth = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int needed = (i == first ? 0 : rowWidth + spacing) + items[i].minimum;
        if (i > first && needed > width) {
            FillRow(items, first, i, width, spacing, places);
            first = i;
            ++row;
            rowWidth = items[i].minimum;
        } else {
            rowWidth = needed;
        }
        places[i].row = row;
    }
    if (first < items.size()) {
        FillRow(items, first, items.size(), width, spacing, places);
    }
    return places;
}

int LogBarRowCount(const std::vector<LogBarPlace>& places) {
    return places.empty() ? 0 : places.back().row + 1;
}

}  // namespace varkona
