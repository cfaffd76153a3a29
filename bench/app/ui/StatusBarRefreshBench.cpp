// One status-bar refresh as the 300 ms timer runs it: the panes measured in
// the bar's font and sized, then the whole bar painted.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "app/ui/CVarkonaStatusBar.h"

namespace varkona {
namespace {

// QApplication keeps references to argc and argv, so they are static and outlive the call. The
// platform must be set before the application is constructed; the final 0 leaves a value already
// in the environment alone.
QApplication& BarApp() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

void BM_StatusBarRefreshAndPaint(benchmark::State& state) {
    BarApp();
    StatusInputs in;
    in.soundState = SoundState::Transmit;
    in.showSoundFq = true;
    in.flashingTx = true;
    in.dual = true;
    in.squelch = true;
    in.afc = true;
    in.alwaysShowImd = true;
    in.imd = 27.3;
    in.signalToNoise = 31.0;
    in.call = "VK0ABC";
    in.name = "Ann";
    in.now = std::time(nullptr);
    std::uint64_t tick = 0;
    CVarkonaStatusBar bar(
        [&] {
            // Works on a copy of the shared inputs, with tick read through the reference capture,
            // so a refresh sees the value the loop has just advanced.
            StatusInputs now = in;
            now.tick = tick;
            return now;
        },
        [](int) {}, [] {});
    bar.resize(1000, 24);
    bar.show();
    QApplication::processEvents();
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ++tick;
        bar.Refresh();
        // The painter ends with the iteration, because an image can have only one active painter
        // at a time.
        QPainter p(&image);
        bar.render(&p);
    }
}
BENCHMARK(BM_StatusBarRefreshAndPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varkona
