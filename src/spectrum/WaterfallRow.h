#pragma once

#include <cstdint>
#include <span>

#include "spectrum/WaterfallLevel.h"
#include "spectrum/WaterfallPalette.h"
#include "spectrum/WaterfallSpan.h"

namespace varkona {

// Palette entry for a level L (units of 20 dB) in the fixed mapping: 50 L - 20
// clamped to 0..199.
int PaletteIndexForLevel(float level);

// What one new waterfall row is made of.
struct WaterfallRowInput {
    std::span<const float> levelLine;  // 1024 levels; ignored for a separator row
    bool separator = false;            // transmit separator: green and black dots
    std::span<const double> markers;   // marker frequencies in Hz; 0 or below: none
    int sampleRate = 11025;
    // Lower sideband mirrors the display: frequency 0 at the right edge.
    FrequencyMode freqMode = FrequencyMode::Tone;
    // The markers' colour (0xffRRGGBB); 0: the palette's red.
    std::uint32_t markerColour = 0;
    // The span shown across the row; null: one column per bin from column 0.
    const WaterfallSpan* span = nullptr;
    // The level-to-colour mapping; null: the fixed mapping (PaletteIndexForLevel).
    const WaterfallLevel* level = nullptr;
};

// Fills a row of the waterfall (one pixel per column, 0xffRRGGBB). Bin x goes to
// column x, or (width - x) when mirrored; columns no bin reaches are black.
void ComputeWaterfallRow(const WaterfallPalette& palette, const WaterfallRowInput& in,
                         std::span<std::uint32_t> row);

}  // namespace varkona
