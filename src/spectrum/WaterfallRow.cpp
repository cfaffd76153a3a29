/*
 * Turns one line of spectrum levels into one row of pixels. The row is blackened first, then
 * filled with colours or separator dots, and the markers are written last so that they stay on
 * top. With a span, its frequency mapping decides the columns; without one, each bin has a column
 * of its own. Levels go through the supplied level mapping or, if there is none, the fixed one.
 */
#include "spectrum/WaterfallRow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "spectrum/SpectrumAnalyser.h"

namespace varkona {

int PaletteIndexForLevel(float level) {
    // A level of 2.0 gives 100 - 20 = entry 80; 0.4 and below give 0, and 5.0 is held at 199.
    const double v = std::min(std::max(50.0 * level, 20.0) - 20.0, 199.0);
    return static_cast<int>(v);
}

void ComputeWaterfallRow(const WaterfallPalette& palette, const WaterfallRowInput& in,
                         std::span<std::uint32_t> row) {
    const int width = static_cast<int>(row.size());
    auto indexFor = [&in](float level) {
        return in.level != nullptr ? in.level->IndexFor(level) : PaletteIndexForLevel(level);
    };
    const std::uint32_t black = 0xff000000u;
    std::fill(row.begin(), row.end(), black);
    if (in.span != nullptr) {
        const WaterfallSpan& span = *in.span;
        const std::uint32_t green = palette.Argb(WaterfallPalette::kGreen);
        const auto* lut = palette.entries().data();
        if (in.separator) {
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] = x % 2 == 0 ? green : black;
            }
        } else {
            std::vector<float> levels(static_cast<std::size_t>(width));
            // A column beyond the band reads below the palette's first entry.
            span.Resample(in.levelLine, levels, -1.0f);
            for (int x = 0; x < width; ++x) {
                const float v = levels[static_cast<std::size_t>(x)];
                // The test keeps columns beyond the band black: their -1 stands for -110 dB, which
                // a reference as low as -130 dB would otherwise colour.
                row[static_cast<std::size_t>(x)] = v < 0 ? black : lut[indexFor(v)];
            }
        }
        const std::uint32_t red =
            in.markerColour != 0 ? in.markerColour : palette.Argb(WaterfallPalette::kRed);
        for (double marker : in.markers) {
            const int col = marker > 0 ? span.FreqToColumn(marker) : -1;
            if (col >= 0 && col < width) {
                row[static_cast<std::size_t>(col)] = red;
            }
        }
        return;
    }
    const bool mirrored = in.freqMode == FrequencyMode::LowerSideband;
    const int bins = std::min(width, kSpectrumBins);
    // Mirrored, bin 0 falls on column width, one past the edge, so the range check below has to
    // drop it; bin 1 takes the last column.
    auto column = [&](int x) { return mirrored ? width - x : x; };
    const std::uint32_t green = palette.Argb(WaterfallPalette::kGreen);
    const int levels = static_cast<int>(in.levelLine.size());
    const auto* lut = palette.entries().data();
    for (int x = 0; x < bins; ++x) {
        const int col = column(x);
        if (col < 0 || col >= width) {
            continue;
        }
        std::uint32_t pixel;
        if (in.separator) {
            pixel = (col % 2 == 0) ? green : black;
        } else {
            pixel = x < levels ? lut[indexFor(in.levelLine[static_cast<std::size_t>(x)])] : black;
        }
        row[static_cast<std::size_t>(col)] = pixel;
    }
    const std::uint32_t red =
        in.markerColour != 0 ? in.markerColour : palette.Argb(WaterfallPalette::kRed);
    for (double marker : in.markers) {
        if (marker <= 0) {
            continue;
        }
        // At 11025 Hz a 1000 Hz marker gives 185.76, rounded to column 186 before any mirroring.
        const int col = column(static_cast<int>(marker * 2048.0 / in.sampleRate + 0.5));
        if (col >= 0 && col < width) {
            row[static_cast<std::size_t>(col)] = red;
        }
    }
}

}  // namespace varkona
