/*
 * Times the two sides of the level history: computing a line from collected audio and storing it,
 * and reading measures back from a filled history. Both benchmarks prepare their input before the
 * timed loop and collect no new audio inside it, so the passes work on the same signal.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "spectrum/LevelHistory.h"
#include "spectrum/SpectrumAnalyser.h"

namespace {

using varkona::LevelHistory;
using varkona::SpectrumAnalyser;

// One waterfall line: window, FFT, levels, and storing it in the history.
void BM_SpectrumLine(benchmark::State& state) {
    SpectrumAnalyser analyser;
    LevelHistory history;
    std::vector<std::int16_t> audio(2048);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // A 1000 Hz tone at 11025 samples a second with a weaker noise-like term; the sum stays
        // within 6300, well inside 16 bits.
        audio[i] = static_cast<std::int16_t>(
            std::lround(6000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 11025.0) +
                        300.0 * std::sin(0.37 * static_cast<double>(i * i))));
    }
    for (std::size_t i = 0; i < audio.size(); i += 512) {
        // The 2048 samples go in as four blocks of 512.
        analyser.Collect(std::span(audio).subspan(i, 512));
    }
    const int window = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto& line = analyser.ComputeLevelLine(window);
        history.StoreLine(line, varkona::kSpectrumBins);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_SpectrumLine)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The measures a repaint and the AFC run: cursor measure and two S/N reads.
void BM_Measures(benchmark::State& state) {
    LevelHistory history;
    std::vector<float> line(varkona::kSpectrumBins, 1.0f);
    // One bin stands at 4 over a floor of 1, giving the measures a clear peak.
    line[186] = 4.0f;
    // Filled to kLines so that the measures do not run on a partly empty history.
    for (int i = 0; i < LevelHistory::kLines; ++i) {
        history.StoreLine(line, varkona::kSpectrumBins);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.CursorMeasure(186, 11025));
        benchmark::DoNotOptimize(history.SignalToNoiseAt(186, 11025, false));
        // Bin 223 lies on the flat floor, 37 bins above the peak.
        benchmark::DoNotOptimize(history.SignalToNoiseAt(223, 11025, false));
    }
}
BENCHMARK(BM_Measures)->Unit(benchmark::kNanosecond);

}  // namespace
