// How the window keeps ticking and repainting while the sound history replays.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "audio/BufferedSoundDevice.h"
#include "spectrum/ui/CSpectrumView.h"

namespace varkona {
namespace {

class PushDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {"bench"}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }
    void Push(const std::vector<std::int16_t>& s) { PushCaptureSamples(s.data(), s.size()); }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

// Noise with a carrier at 1000 Hz, as a receiver hears a quiet band.
std::vector<std::int16_t> Band(std::size_t samples, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 800.0);
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] =
            static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 1000.0 * i / 11025) + noise(rng));
    }
    return out;
}

// Replays 20 s of history on channel A as a Shift-click does and measures how
// often the event loop got to run meanwhile (where timer ticks and repaints are
// delivered): the longest gap between two turns bounds how late a tick can be.
void BM_HistoryReplay20s(benchmark::State& state) {
    App();
    const auto dir = std::filesystem::temp_directory_path() / "varkona-bench-replay";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Varkona.ini") << "[Station]\nCall=VK0TST\n[Misc]\nSoundHistory=20\n";
    auto device = std::make_unique<PushDevice>();
    PushDevice* dev = device.get();
    MainWindowOptions o;
    o.frame.settingsFile = dir / "Varkona.ini";
    o.frame.dataDir = dir;
    o.device = std::move(device);
    o.messageHook = [](const std::string&) {};
    CMainFrame frame(std::move(o));
    frame.resize(1024, 600);
    frame.show();
    frame.Start();
    // Fill the history: 20 s of received audio.
    const auto audio = Band(20 * 11025, 7);
    for (std::size_t i = 0; i < audio.size(); i += 512 * 8) {
        dev->Push(std::vector<std::int16_t>(
            audio.begin() + static_cast<long>(i),
            audio.begin() + static_cast<long>(std::min(audio.size(), i + 512 * 8))));
        while (frame.logic().ServiceSound(64)) {
        }
        QApplication::processEvents();
    }
    // A zero-interval timer fires on every turn of the event loop.
    int turns = 0;
    double maxGapMs = 0;
    QElapsedTimer sinceTurn;
    QTimer loopTurn;
    loopTurn.setInterval(0);
    QObject::connect(&loopTurn, &QTimer::timeout, [&] {
        ++turns;
        maxGapMs = std::max(maxGapMs, static_cast<double>(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });
    double totalMs = 0;
    int totalTurns = 0;
    double worstGapMs = 0;
    int totalPaints = 0;
    for (auto _ : state) {
        turns = 0;
        maxGapMs = 0;
        const int paintsBefore = frame.spectrumView()->rowsDrawn();
        QElapsedTimer t;
        t.start();
        sinceTurn.start();
        loopTurn.start();
        frame.SetChannelFrequency(0, 1000.0, TuneTarget::Both, true);
        // The replay runs with the next capture block and gives way between chunks.
        dev->Push(Band(512, 9));
        while (frame.logic().ServiceSound(1)) {
        }
        maxGapMs = std::max(maxGapMs, static_cast<double>(sinceTurn.nsecsElapsed()) / 1e6);
        totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        loopTurn.stop();
        totalTurns += turns;
        worstGapMs = std::max(worstGapMs, maxGapMs);
        totalPaints += frame.spectrumView()->rowsDrawn() - paintsBefore;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["replay_ms"] = totalMs / n;
    state.counters["loop_turns"] = totalTurns / n;
    state.counters["max_gap_ms"] = worstGapMs;
    state.counters["rows_painted"] = totalPaints / n;
    frame.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HistoryReplay20s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace varkona
