/*
 * Times the path from a ready audio frame to a painted waterfall. Synthetic audio is collected
 * with the clock paused; the timed part computes the level line, stores it in the history, hands
 * it to the view and renders into an off-screen image.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../../../tests/spectrum/FakeSpectrumHost.h"
#include "spectrum/ui/CSpectrumView.h"

namespace varkona {
namespace {

QApplication& App() {
    // QApplication keeps references to argc and argv, so they must live as long as the static app.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // Must come before the application is constructed. The last argument 0 keeps a platform
    // already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// One new frame on a 1024-pixel-wide waterfall: the level line into the
// history, the new row, then the repaint with the two ring bands, overlays
// and scale.
void BM_WaterfallRepaintNewRow(benchmark::State& state) {
    App();
    test::FakeSpectrumHost host;
    host.dual = true;
    SpectrumAnalyser analyser;
    WaterfallPalette palette;
    LevelHistory levels;
    CSpectrumView view(host, levels, palette);
    view.resize(1024, static_cast<int>(state.range(0)));
    QImage target(view.size(), QImage::Format_RGB32);
    std::vector<std::int16_t> block(512);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (!analyser.FrameReady()) {
            for (auto& s : block) {
                // n runs on across blocks and passes, so the tone has no phase jumps; the added
                // noise lies between -300 and 299.
                s = static_cast<std::int16_t>(3000 * std::sin(0.9 * n) + (std::rand() % 600) - 300);
                ++n;
            }
            analyser.Collect(block);
        }
        state.ResumeTiming();
        const auto& line = analyser.ComputeLevelLine(kFftWindowHann);
        levels.StoreLine(line, kSpectrumBins);
        // Resets the condition of the paused loop, so the next pass collects fresh audio.
        analyser.ClearReady();
        view.AddLine(line.data(), static_cast<int>(line.size()));
        QPainter p(&target);
        view.Render(p);
    }
}
BENCHMARK(BM_WaterfallRepaintNewRow)->Arg(200)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varkona
