// The status bar's per-tick work without drawing: all eleven panes' texts and
// looks, as the 300 ms timer computes them.
#include <benchmark/benchmark.h>

#include <ctime>

#include "app/StatusBarPanes.h"

namespace varkona {
namespace {

void BM_ComputeStatusPanes(benchmark::State& state) {
    StatusInputs in;
    in.soundState = SoundState::Transmit;
    in.showSoundFq = true;
    in.txLocked = true;
    in.flashingTx = true;
    in.squelch = true;
    in.alwaysShowImd = true;
    in.imd = 27.3;
    in.signalToNoise = 31.0;
    in.call = "VK0ABC";
    in.name = "Ann";
    in.qsoUnsaved = true;
    in.now = std::time(nullptr);
    for (auto _ : state) {
        ++in.tick;
        benchmark::DoNotOptimize(ComputeStatusPanes(in));
    }
}
BENCHMARK(BM_ComputeStatusPanes);

}  // namespace
}  // namespace varkona
