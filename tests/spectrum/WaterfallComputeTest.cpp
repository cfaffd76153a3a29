#include <gtest/gtest.h>

#include <vector>

#include "spectrum/SpectrumOverlay.h"
#include "spectrum/WaterfallPalette.h"
#include "spectrum/WaterfallRow.h"

namespace varkona {
namespace {

constexpr std::uint32_t Argb(int r, int g, int b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

TEST(WaterfallPalette, GradientAndFixedEntries) {
    const WaterfallPalette p(WaterfallPalette::ClassicPoints());
    EXPECT_EQ(p.Argb(0), Argb(0, 0, 0));
    EXPECT_EQ(p.Argb(12), Argb(0, 0, 30));       // 12 * 64 / 25 = 30.72
    EXPECT_EQ(p.Argb(25), Argb(0, 0, 64));       // segment start is the colour point
    EXPECT_EQ(p.Argb(112), Argb(165, 165, 70));  // falling blue truncates toward zero
    EXPECT_EQ(p.Argb(199), Argb(255, 60, 0));
    EXPECT_EQ(p.Argb(200), Argb(255, 0, 0));
    EXPECT_EQ(p.Argb(201), Argb(128, 0, 0));
    EXPECT_EQ(p.Argb(202), Argb(0, 255, 0));
    EXPECT_EQ(p.Argb(203), Argb(0, 128, 0));
    EXPECT_EQ(p.Argb(204), Argb(168, 40, 40));

    WaterfallPalette::Points grey{};
    for (int i = 0; i < 9; ++i) {
        grey[static_cast<std::size_t>(i)] = 0x010101 * (i * 30);
    }
    const WaterfallPalette custom(grey);
    EXPECT_EQ(custom.Argb(50), Argb(60, 60, 60));
    EXPECT_EQ(ArgbFromColourInt(0x123456), Argb(0x56, 0x34, 0x12));
}

TEST(WaterfallRow, LevelsToEntries) {
    struct Case {
        float level;
        int index;
    } cases[] = {{-1.0f, 0},   {0.0f, 0},    {0.4f, 0},  {0.5f, 5},
                 {1.234f, 41}, {4.38f, 199}, {9.0f, 199}};
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteIndexForLevel(c.level), c.index) << c.level;
    }
}

TEST(WaterfallRow, RowColumnsMirroringMarkersAndSeparator) {
    const WaterfallPalette p;
    std::vector<float> line(1024, 0.0f);
    line[10] = 4.38f;  // hottest colour
    const double markers[] = {0.0, 1000.0, -5.0};
    std::vector<std::uint32_t> row(1100, 1u);
    WaterfallRowInput in{line, false, markers, 11025, FrequencyMode::Tone};
    ComputeWaterfallRow(p, in, row);
    EXPECT_EQ(row[10], p.Argb(199));
    EXPECT_EQ(row[11], p.Argb(0));
    EXPECT_EQ(row[186], p.Argb(200));  // 1000 Hz marker: round(185.76)
    EXPECT_EQ(row[0], p.Argb(0));
    EXPECT_EQ(row[1050], 0xff000000u);  // beyond the band: black

    // Mirrored: bin x at column width - x, markers too.
    std::vector<std::uint32_t> narrow(600, 1u);
    in.freqMode = FrequencyMode::LowerSideband;
    ComputeWaterfallRow(p, in, narrow);
    EXPECT_EQ(narrow[590], p.Argb(199));
    EXPECT_EQ(narrow[600 - 186], p.Argb(200));

    in.separator = true;
    in.freqMode = FrequencyMode::Tone;
    ComputeWaterfallRow(p, in, narrow);
    EXPECT_EQ(narrow[10], Argb(0, 255, 0));
    EXPECT_EQ(narrow[11], 0xff000000u);
    EXPECT_EQ(narrow[186], p.Argb(200));  // markers stay visible across the separator
}

TEST(SpectrumOverlay, CursorsAndMeasureBin) {
    OverlayInput in;
    in.frequencyA = 1000;
    in.frequencyB = 1500;
    in.transmitFrequency = 1000;
    in.clientWidth = 800;
    Overlay o = ComputeOverlay(in);
    EXPECT_EQ(o.primary.shape, CursorMark::Shape::Diamond);
    EXPECT_EQ(o.primary.polygon,
              (std::vector<OverlayPoint>{{186, 21}, {182, 26}, {186, 31}, {190, 26}}));
    EXPECT_EQ(o.secondary.shape, CursorMark::Shape::None);  // single channel
    EXPECT_EQ(o.cursorBin, 186);
    EXPECT_EQ(o.txIcon, TxIcon::None);

    in.dual = true;
    in.seeking = true;
    o = ComputeOverlay(in);
    EXPECT_EQ(o.primary.shape, CursorMark::Shape::Box);
    EXPECT_EQ(o.primary.polygon.front(), (OverlayPoint{179, 24}));
    EXPECT_EQ(o.secondary.shape, CursorMark::Shape::Triangle);
    EXPECT_EQ(o.secondary.x, 279);  // round(1500 * 2048 / 11025)
    EXPECT_EQ(o.txIcon, TxIcon::Seeking);
    EXPECT_EQ(o.txIconAt, (OverlayPoint{176, -10}));

    // Transmitting on B: the box follows B, measures are taken there.
    in.transmitSwapped = true;
    o = ComputeOverlay(in);
    EXPECT_EQ(o.primary.shape, CursorMark::Shape::Diamond);
    EXPECT_EQ(o.secondary.shape, CursorMark::Shape::Box);
    EXPECT_EQ(o.cursorBin, 279);
    // IMD measurement with a swapped transmitter measures the primary cursor again.
    in.imd = true;
    in.seeking = false;
    in.txLocked = true;
    o = ComputeOverlay(in);
    EXPECT_EQ(o.cursorBin, 186);
    EXPECT_EQ(o.txIcon, TxIcon::Locked);
    EXPECT_TRUE(o.imdIcon);
    EXPECT_EQ(o.imdIconAt.x, 186 - 12);

    // Mirrored display and swapped cursors: the diamond sits on B, from the right.
    in = OverlayInput{};
    in.frequencyA = 1000;
    in.frequencyB = 1500;
    in.cursorsSwapped = true;
    in.freqMode = FrequencyMode::LowerSideband;
    in.clientWidth = 800;
    o = ComputeOverlay(in);
    EXPECT_EQ(o.primary.x, 800 - 279);
}

TEST(SpectrumOverlay, ScaleTicksAndLabels) {
    auto find = [](const std::vector<ScaleTick>& ticks, int x) {
        for (const auto& t : ticks) {
            if (t.x == x) {
                return t;
            }
        }
        return ScaleTick{-1, -1, false, -1};
    };
    auto audio = ComputeScale(11025, FrequencyMode::Tone, 1024, 14070.0);
    ASSERT_EQ(audio.size(), 55u);
    EXPECT_EQ(audio[0].x, 19);  // 100 Hz
    EXPECT_EQ(audio[0].top, 16);
    EXPECT_EQ(audio[4].top, 13);  // 500 Hz
    EXPECT_FALSE(audio[4].labelled);
    EXPECT_TRUE(audio[9].labelled);
    EXPECT_EQ(audio[9].label, 1000);

    // Upper sideband from 14.070 MHz: labels in dial kilohertz.
    auto usb = ComputeScale(11025, FrequencyMode::UpperSideband, 1024, 14070.0);
    EXPECT_EQ(find(usb, 186).label, 14071);
    // Dial starting at 14070.3 kHz: long ticks and labels fall on other audio tones.
    auto odd = ComputeScale(11025, FrequencyMode::UpperSideband, 1024, 14070.3);
    EXPECT_EQ(odd[6].top, 13);  // 700 Hz is 14071.0 kHz on the dial
    EXPECT_TRUE(odd[6].labelled);
    EXPECT_EQ(odd[6].label, 14071);

    // Lower sideband: mirrored and counting down.
    auto lsb = ComputeScale(11025, FrequencyMode::LowerSideband, 1000, 7040.0);
    EXPECT_EQ(lsb[9].x, 1000 - 186);
    EXPECT_EQ(lsb[9].label, 7039);
}

}  // namespace
}  // namespace varkona
