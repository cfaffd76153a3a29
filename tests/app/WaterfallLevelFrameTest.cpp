/*
 * Feeds synthesized audio through the headless frame and judges the waterfall by the colours it
 * would show. ColouringUi turns the spectrum lines it receives into pixels at the frame's current
 * level and sums brightness near the signal and away from it; the first test compares the two
 * averages. The second follows the level controls through the settings file and back. The frame
 * pointer must be set before audio is fed, since lines arriving without it are not counted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "spectrum/WaterfallPalette.h"
#include "spectrum/WaterfallRow.h"
#include "support/FrameHarness.h"
#include "support/PskTestSignal.h"

// The waterfall's level through the headless frame: real audio in, the
// colours the window would draw out.

namespace varkona {
namespace {

using test::FrameHarness;
using test::RecordingUi;

// Weighted sum of red, green and blue that leaves out alpha. It runs from 0 to 255: white gives
// 255, while pure blue gives only about 29.
double Brightness(std::uint32_t argb) {
    return 0.299 * ((argb >> 16) & 0xff) + 0.587 * ((argb >> 8) & 0xff) + 0.114 * (argb & 0xff);
}

// Colours each spectrum line as the waterfall does, with the frame's level and
// the default palette, and sums the brightness of the trace and the noise.
class ColouringUi final : public RecordingUi {
public:
    const MainFrameLogic* frame = nullptr;
    int skipLines = 0;  // lines the floor tracking may settle in
    int lines = 0;
    double trace = 0, noise = 0;
    int traceBins = 0, noiseBins = 0;

    void SpectrumLine(const float* levels, int count) override {
        RecordingUi::SpectrumLine(levels, count);
        // The conditions run left to right, so lines advances only for calls that bring data while
        // a frame is set. With skipLines at 11, the twelfth such line is the first to be summed.
        if (levels == nullptr || frame == nullptr || ++lines <= skipLines) {
            return;
        }
        std::vector<std::uint32_t> row(static_cast<std::size_t>(count));
        WaterfallRowInput in;
        in.levelLine = std::span<const float>(levels, static_cast<std::size_t>(count));
        in.level = &frame->WaterfallLevels();
        ComputeWaterfallRow(palette_, in, row);
        const double binHz = 11025.0 / 2048.0;
        for (int bin = 1; bin < count; ++bin) {
            const double hz = bin * binHz;
            const double b = Brightness(row[static_cast<std::size_t>(bin)]);
            // Bins are about 5.38 Hz apart, so the trace takes bins 276 to 281 (1485.8 to 1512.7
            // Hz). What lies between them and 1300 or 1700 Hz goes into neither sum, which keeps
            // the signal's skirts out of the noise figure.
            if (std::abs(hz - 1500.0) < 16.0) {
                trace += b;
                ++traceBins;
            } else if ((hz > 500 && hz < 1300) || (hz > 1700 && hz < 2700)) {
                noise += b;
                ++noiseBins;
            }
        }
    }

private:
    WaterfallPalette palette_;
};

TEST(WaterfallLevelFrame, AWeakBpsk63TraceStandsOutAtEveryInputGain) {
    // The loudest run has 40 times the amplitude of the quietest at the same signal-to-noise
    // setting, yet the brightness limits below do not change, so the level has to follow the
    // input.
    for (double amplitude : {300.0, 3000.0, 12000.0}) {
        SCOPED_TRACE(amplitude);
        auto colouring = std::make_unique<ColouringUi>();
        // Taken before the harness becomes the owner. Moving the unique_ptr does not move the
        // object, so the reference still reaches the sums after the audio has been fed.
        ColouringUi& ui = *colouring;
        FrameHarness h(std::nullopt, std::move(colouring));
        MainFrameLogic& frame = h.Open();
        ui.frame = &frame;
        ui.skipLines = 11;  // two seconds
        frame.StartSound();
        test::PskSignalOptions o;
        o.frequency = 1500.0;
        o.baud = 62.5;
        o.amplitude = amplitude;
        o.snrDb = -9.0;
        o.seed = 4;
        const auto audio =
            test::SynthesizePsk(test::BpskPhases("cq cq de vk0tst vk0tst pse k", 60, 60), o);
        h.Feed(audio);
        ASSERT_GT(ui.traceBins, 0);
        ASSERT_GT(ui.noiseBins, 0);
        const double trace = ui.trace / ui.traceBins;
        const double noise = ui.noise / ui.noiseBins;
        EXPECT_LT(noise, 45.0) << "the noise floor is dark";
        EXPECT_GT(trace, 2.0 * noise) << "the trace stands out";
    }
}

TEST(WaterfallLevelFrame, LevelControlsAreKeptInTheSettings) {
    FrameHarness h;
    {
        MainFrameLogic& frame = h.Open();
        EXPECT_TRUE(frame.WaterfallLevels().Automatic()) << "on at the first start";
        frame.SetWaterfallRange(45);
        frame.SetWaterfallAutoLevel(false);
        frame.SetWaterfallReference(-66);
        frame.SetWaterfallRange(500);  // held to the most the control offers
        h.Close();
    }
    const std::string ini = h.Ini();
    EXPECT_NE(ini.find("WaterfallAutoLevel=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WaterfallRefLevel=-66"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WaterfallRange=120"), std::string::npos) << ini;
    {
        MainFrameLogic& frame = h.Open();
        const WaterfallLevel& level = frame.WaterfallLevels();
        EXPECT_FALSE(level.Automatic());
        EXPECT_EQ(level.ManualReferenceDb(), -66);
        EXPECT_EQ(level.RangeDb(), 120);
    }
    // Values no control could give are held to what they can mean.
    h.Close();
    // Written only after the frame is closed, so that the next Open() starts from these values.
    h.WriteIni("[Window]\nWaterfallAutoLevel=7\nWaterfallRefLevel=-9999\nWaterfallRange=0\n");
    MainFrameLogic& frame = h.Open();
    EXPECT_TRUE(frame.WaterfallLevels().Automatic());
    EXPECT_EQ(frame.WaterfallLevels().ManualReferenceDb(), WaterfallLevel::kMinReferenceDb);
    EXPECT_EQ(frame.WaterfallLevels().RangeDb(), WaterfallLevel::kMinRangeDb);
}

}  // namespace
}  // namespace varkona
