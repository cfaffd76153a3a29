#include "spectrum/WaterfallSpan.h"

#include <gtest/gtest.h>

#include <vector>

#include "spectrum/SpectrumOverlay.h"
#include "spectrum/WaterfallRow.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr double kBinHz = kRate / 2048.0;

// Every column maps to a frequency and back to itself, in both display
// directions, at every span and at odd widths; and the band shown is the span's.
TEST(WaterfallSpan, ColumnsAndFrequenciesMapBothWays) {
    struct Case {
        SpanKind kind;
        double low, high;
    };
    const int width = 1234;
    const Case cases[] = {
        {SpanKind::Full, 0, kRate / 2.0},
        {SpanKind::To3kHz, 0, 3000},
        {SpanKind::Zoom2, 1500 - kRate / 8.0, 1500 + kRate / 8.0},
        {SpanKind::Zoom4, 1500 - kRate / 16.0, 1500 + kRate / 16.0},
        {SpanKind::PerBin, -kBinHz / 2, (width - 0.5) * kBinHz},
    };
    for (const Case& c : cases) {
        for (const FrequencyMode freqMode : {FrequencyMode::Tone, FrequencyMode::LowerSideband}) {
            const auto s = WaterfallSpan::Make(c.kind, kRate, width, freqMode, 1500.0);
            EXPECT_NEAR(s.lowHz(), c.low, 1e-9);
            EXPECT_NEAR(s.highHz(), c.high, 1e-6);
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(s.FreqToColumn(s.ColumnToFreq(x)), x) << int(c.kind) << " " << x;
            }
            // Frequency rises to the right, or to the left when mirrored.
            const bool rising = s.ColumnToFreq(10) > s.ColumnToFreq(9);
            EXPECT_EQ(rising, freqMode != FrequencyMode::LowerSideband);
            // 1500 Hz is within half a column of the middle of its column.
            EXPECT_NEAR(s.ColumnToFreq(s.FreqToColumn(1500.0)), 1500.0, s.hzPerColumn() / 2 + 1e-9);
        }
    }
    // A zoom near a band edge stays inside the band.
    const auto edge = WaterfallSpan::Make(SpanKind::Zoom4, kRate, 800, FrequencyMode::Tone, 100.0);
    EXPECT_DOUBLE_EQ(edge.lowHz(), 0.0);
    const auto top = WaterfallSpan::Make(SpanKind::Zoom2, kRate, 800, FrequencyMode::Tone, 5400.0);
    EXPECT_NEAR(top.highHz(), kRate / 2.0, 1e-9);
}

TEST(WaterfallSpan, ResampleKeepsPeaksWhenSqueezingAndRepeatsBinsWhenStretching) {
    std::vector<float> bins(1024, 0.1f);
    bins[278] = 2.0f;  // a trace at about 1497 Hz
    // Squeezed: 1024 bins into 300 columns; the trace survives in one column.
    const auto narrow = WaterfallSpan::Make(SpanKind::Full, kRate, 300, FrequencyMode::Tone);
    std::vector<float> out(300);
    narrow.Resample(bins, out, -1.0f);
    EXPECT_EQ(std::count(out.begin(), out.end(), 2.0f), 1);
    EXPECT_EQ(out[static_cast<std::size_t>(narrow.FreqToColumn(278 * kBinHz))], 2.0f);
    // Stretched: zoom x4 on 1600 columns; the trace is several columns wide,
    // centred on its frequency.
    const auto wide =
        WaterfallSpan::Make(SpanKind::Zoom4, kRate, 1600, FrequencyMode::Tone, 1500.0);
    std::vector<float> stretched(1600);
    wide.Resample(bins, stretched, -1.0f);
    const auto hits = std::count(stretched.begin(), stretched.end(), 2.0f);
    EXPECT_NEAR(hits, kBinHz / wide.hzPerColumn(), 1.0);
    EXPECT_EQ(stretched[static_cast<std::size_t>(wide.FreqToColumn(278 * kBinHz))], 2.0f);
    // Beyond the band (one column per bin in a wide view): empty.
    const auto perBin = WaterfallSpan::Make(SpanKind::PerBin, kRate, 1100, FrequencyMode::Tone);
    std::vector<float> beyond(1100);
    perBin.Resample(bins, beyond, -1.0f);
    EXPECT_EQ(beyond[1023], 0.1f);
    EXPECT_EQ(beyond[1024], -1.0f);
}

TEST(WaterfallSpan, RowsOverlaysAndScaleFollowTheSpan) {
    WaterfallPalette palette;
    std::vector<float> bins(1024, 0.0f);
    bins[278] = 3.0f;
    const auto s = WaterfallSpan::Make(SpanKind::To3kHz, kRate, 1000, FrequencyMode::Tone);
    WaterfallRowInput in;
    in.levelLine = bins;
    in.span = &s;
    const double markers[] = {2000.0};
    in.markers = markers;
    std::vector<std::uint32_t> row(1000);
    ComputeWaterfallRow(palette, in, row);
    const int trace = s.FreqToColumn(278 * kBinHz);
    EXPECT_EQ(row[static_cast<std::size_t>(trace)], palette.Argb(PaletteIndexForLevel(3.0f)));
    EXPECT_EQ(row[static_cast<std::size_t>(s.FreqToColumn(2000.0))],
              palette.Argb(WaterfallPalette::kRed));
    OverlayInput oi;
    oi.frequencyA = 1500.0;
    oi.span = &s;
    EXPECT_EQ(ComputeOverlay(oi).primary.x, s.FreqToColumn(1500.0));
    const auto ticks = ComputeScale(s, FrequencyMode::Tone, 0.0);
    ASSERT_EQ(ticks.size(), 29u);  // 100 .. 2900 Hz; 3000 Hz lies just beyond
    EXPECT_EQ(ticks[9].x, s.FreqToColumn(1000.0));
    EXPECT_TRUE(ticks[9].labelled);
}

}  // namespace
}  // namespace varkona
