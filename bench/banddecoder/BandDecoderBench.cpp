#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <span>
#include <vector>

#include "BusyBand.h"
#include "banddecoder/BandDecoder.h"

namespace varkona {
namespace {

void Feed(BandDecoder& decoder, const std::vector<std::int16_t>& audio) {
    for (std::size_t at = 0; at < audio.size(); at += 512) {
        decoder.Process(
            std::span(audio).subspan(at, std::min<std::size_t>(512, audio.size() - at)));
    }
}

// The whole band decoder on a minute of a busy band; "x_realtime" is seconds of audio per second
// of one core.
void BM_BandDecoderBusyBand(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const double seconds = 60.0;
    const auto audio = bench::BusyBand(count, seconds, 1);
    std::size_t signals = 0;
    for (auto _ : state) {
        BandDecoder decoder(BandDecoderSettings{});
        Feed(decoder, audio);
        decoder.Finish();
        signals = decoder.Signals().size();
        benchmark::DoNotOptimize(signals);
    }
    state.counters["signals"] = static_cast<double>(signals);
    state.counters["x_realtime"] = benchmark::Counter(
        seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandDecoderBusyBand)
    ->Arg(20)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Once the signals are known (only the winning receiver runs): the same band's last half minute.
void BM_BandDecoderSteadyState(benchmark::State& state) {
    const double seconds = 60.0;
    const auto audio = bench::BusyBand(20, seconds, 1);
    const std::size_t half = audio.size() / 2;
    const std::vector<std::int16_t> first(audio.begin(),
                                          audio.begin() + static_cast<std::ptrdiff_t>(half));
    const std::vector<std::int16_t> second(audio.begin() + static_cast<std::ptrdiff_t>(half),
                                           audio.end());
    for (auto _ : state) {
        state.PauseTiming();
        BandDecoder decoder(BandDecoderSettings{});
        Feed(decoder, first);
        state.ResumeTiming();
        Feed(decoder, second);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(second.size()) / 11025.0 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BandDecoderSteadyState)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// An hour of a busy band (the same minute over and over, its signals coming and going): heap in
// use after the first minute and after the hour.
void BM_BandDecoderHourMemory(benchmark::State& state) {
    const auto minute = bench::BusyBand(20, 60.0, 2);
    double afterMinute = 0.0;
    double afterHour = 0.0;
    double peak = 0.0;
    for (auto _ : state) {
        BandDecoder decoder(BandDecoderSettings{});
        for (int m = 0; m < 60; ++m) {
            Feed(decoder, minute);
            const double used = static_cast<double>(mallinfo2().uordblks);
            peak = std::max(peak, used);
            if (m == 0) {
                afterMinute = used;
            }
            afterHour = used;
        }
    }
    state.counters["heap_after_1min_MB"] = afterMinute / 1e6;
    state.counters["heap_after_60min_MB"] = afterHour / 1e6;
    state.counters["heap_peak_MB"] = peak / 1e6;
}
BENCHMARK(BM_BandDecoderHourMemory)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace varkona
