/*
 * Checks the path from 16-bit samples to a line of levels. Blocks of 512 samples fill a frame of
 * 2048, and ComputeLevelLine turns it into levels in units of 20 dB, one per bin. A full frame
 * refuses further input until ClearReady, so tests that reuse an analyser clear it between fills.
 * Tones that fit the frame exactly give known bins and levels, and also check the conversions
 * between frequency and column.
 */
#include "spectrum/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "spectrum/LevelHistory.h"

namespace varkona {
namespace {

// With a whole number k of cycles the tone repeats exactly over 2048 samples and peaks at bin k;
// at 11025 Hz, k = 186 is about 1001.3 Hz. The amplitude must stay within 32767 to fit the cast.
std::vector<std::int16_t> Tone(double cyclesPerFrame, double amplitude, int count) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(
            amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerFrame * i / 2048.0)));
    }
    return s;
}

// A tail shorter than 512 samples is dropped. Collect's result is ignored, so filling an analyser
// whose frame still waits changes nothing.
void Fill(SpectrumAnalyser& a, const std::vector<std::int16_t>& s) {
    for (std::size_t i = 0; i + 512 <= s.size(); i += 512) {
        a.Collect(std::span(s).subspan(i, 512));
    }
}

TEST(SpectrumAnalyser, CollectorFillsFourBlocksThenWaitsForTheDisplay) {
    SpectrumAnalyser a;
    std::vector<std::int16_t> block(512, 7);
    EXPECT_FALSE(a.Collect(block));
    EXPECT_FALSE(a.Collect(block));
    EXPECT_FALSE(a.Collect(block));
    EXPECT_TRUE(a.Collect(block));
    EXPECT_TRUE(a.FrameReady());
    std::vector<std::int16_t> other(512, -3);
    EXPECT_FALSE(a.Collect(other));  // ignored while the frame waits
    EXPECT_EQ(a.Frame()[0], 7.0f);
    a.ClearReady();
    a.Collect(other);  // a new frame starts at the beginning
    EXPECT_EQ(a.Frame()[0], -3.0f);
    // Sample 600 lies in the second block, which the new frame has not reached: frames are
    // overwritten in place.
    EXPECT_EQ(a.Frame()[600], 7.0f);
    EXPECT_FALSE(a.FrameReady());
}

TEST(SpectrumAnalyser, SilenceReadsMinus90DbInEveryBin) {
    SpectrumAnalyser a;
    Fill(a, std::vector<std::int16_t>(2048, 0));
    for (int window : {0, 1, 2, 3}) {
        const auto& line = a.ComputeLevelLine(window);
        for (int k = 0; k < kSpectrumBins; ++k) {
            ASSERT_NEAR(20.0f * line[static_cast<std::size_t>(k)] - 90.0f, -90.0f, 0.01f)
                << "window " << window << " bin " << k;
        }
    }
}

TEST(SpectrumAnalyser, ToneAtBinLandsInThatBinAndColumn) {
    const int rate = 11025;
    for (int window : {0, 1, 2, 3, 7}) {
        for (int k : {1, 50, 186, 512, 975, 1022}) {
            SpectrumAnalyser a;
            Fill(a, Tone(k, 8000.0, 2048));
            const auto& line = a.ComputeLevelLine(window);
            const auto peak = std::max_element(line.begin(), line.end()) - line.begin();
            EXPECT_EQ(peak, k) << "window " << window;
            const double f = k * static_cast<double>(rate) / 2048.0;
            EXPECT_EQ(FreqToColumn(f, rate, FrequencyMode::Tone, 1024), k);
            // For k = 975 this expects column -75, so the conversion must not clamp to the display
            // width.
            EXPECT_EQ(FreqToColumn(f, rate, FrequencyMode::LowerSideband, 900), 900 - k);
            EXPECT_DOUBLE_EQ(ColumnToFreq(k, rate, FrequencyMode::Tone, 1024), f);
            EXPECT_DOUBLE_EQ(ColumnToFreq(900 - k, rate, FrequencyMode::LowerSideband, 900), f);
        }
    }
}

TEST(SpectrumAnalyser, LevelGrowsTwentyDbPerTenfoldAmplitude) {
    SpectrumAnalyser a;
    Fill(a, Tone(300, 100.0, 2048));
    const float weak = a.ComputeLevelLine(0)[300];
    a.ClearReady();
    Fill(a, Tone(300, 10000.0, 2048));
    const float strong = a.ComputeLevelLine(0)[300];
    EXPECT_NEAR(20.0f * (strong - weak), 40.0f, 0.1f);
    // Unnormalised DFT of a full-scale-free tone: |X| = A * N / 2.
    const double p = std::pow(10000.0 * 1024.0, 2);
    // Here log10(p) is 14.0206, giving a level of about 4.786, or 5.7 dB after 20 * L - 90. The
    // added 28145.8 has the logarithm 4.4494, so silence comes out as 0 instead of minus infinity.
    EXPECT_NEAR(strong, 0.5 * (std::log10(p + 28145.8) - 4.4494132), 1e-3);
}

TEST(SpectrumAnalyser, WindowsFollowTheirDefinitions) {
    const auto hann = SpectrumAnalyser::Window(2);
    for (int i = 0; i < 2048; i += 37) {
        EXPECT_NEAR(hann[static_cast<std::size_t>(i)],
                    0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / 2048.0)), 1e-6);
    }
    const auto any = SpectrumAnalyser::Window(7);
    EXPECT_TRUE(std::equal(any.begin(), any.end(), hann.begin()));
    const auto tri = SpectrumAnalyser::Window(1);
    EXPECT_EQ(tri[0], 0.0f);
    EXPECT_FLOAT_EQ(tri[512], 0.5f);
    EXPECT_FLOAT_EQ(tri[2047], 0.0f);
    const auto none = SpectrumAnalyser::Window(0);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float w) { return w == 1.0f; }));
    const auto bn = SpectrumAnalyser::Window(3);
    EXPECT_NEAR(bn[0], 0.0003628, 1e-6);
    EXPECT_NEAR(bn[1024], 1.0, 1e-6);
}

}  // namespace
}  // namespace varkona
