/*
 * Measures the modem engine's receive path in its FSK31, FSK63 and Pactor modes. FSK input is
 * recorded from a separate engine's transmitter, while Pactor input is synthesised directly.
 * Either signal is then replayed block by block, in a loop, through a dual-channel engine. The
 * signal is made before the timed loop, so its cost enters neither the time nor the allocation
 * count.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "modem/ModemEngine.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr std::size_t kBlock = 512;

class TextSource : public TransmitTextSource {
public:
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    std::optional<std::uint8_t> NextCharacter() override {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(text_[pos_++]);
    }
    void Clear() override { pos_ = text_.size(); }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// About six seconds of text sent by the engine's own transmitter at 1000 Hz.
std::vector<std::int16_t> FskSignal(ModemMode mode) {
    ModemSettings settings;
    settings.mode = mode;
    ModemEngine engine(settings);
    engine.SelectMode(mode);
    engine.SetSoundState(SoundState::Transmit);
    TextSource source("CQ CQ de DL1ABC DL1ABC pse k; the quick brown fox 0123456789\xAE");
    engine.SetTransmitText(&source);
    std::vector<std::int16_t> out;
    std::array<std::int16_t, 1024> buffer{};
    engine.GetTransmitter().Start();
    // Whole buffers are added until 66 150 samples are reached, so a full run gives 65 buffers or
    // 66 560 samples. The signal is shorter if Refill stops returning Queued first.
    while (out.size() < std::size_t{kRate} * 6 &&
           engine.GetTransmitter().Refill(buffer) == RefillResult::Queued) {
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    return out;
}

// Two-tone FSK 1000 +- 100 Hz with pseudo-random bits at 100 baud.
std::vector<std::int16_t> PactorSignal() {
    std::vector<std::int16_t> out(std::size_t{kRate} * 6);
    unsigned lfsr = 0xACE1U;
    double phase = 0.0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        if (n % 110 == 0) {
            // Galois LFSR step: the minus turns a shifted-out 1 into an all-ones mask. The first
            // step takes 0xACE1 to 0x5670 ^ 0xB400 = 0xE270, whose low bit 0 selects 900 Hz. A
            // state of zero would never change, so the seed must not be zero.
            lfsr = (lfsr >> 1) ^ (-(lfsr & 1U) & 0xB400U);
        }
        const double f = (lfsr & 1U) != 0 ? 1100.0 : 900.0;
        // The phase carries over from sample to sample, so a change of tone causes no jump in the
        // wave.
        phase = std::fmod(phase + 2.0 * std::numbers::pi * f / kRate, 2.0 * std::numbers::pi);
        out[n] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(phase)));
    }
    return out;
}

// One 512-sample capture block through ProcessBlock with both channels running (dual mode).
void RunEngine(benchmark::State& state, ModemMode mode) {
    const auto signal = mode == ModemMode::Pactor ? PactorSignal() : FskSignal(mode);
    ModemSettings settings;
    settings.mode = mode;
    settings.dual = true;
    ModemEngine engine(settings);
    engine.SelectMode(mode);
    std::size_t at = 0;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        engine.ProcessBlock({signal.data() + at, kBlock}, 3u);
        at += kBlock;
        // Only full blocks are fed: of the 66 150 Pactor samples the last 102 are left out.
        // Clearing the text at each wrap keeps it from growing with the iteration count.
        if (at + kBlock > signal.size()) {
            at = 0;
            engine.Channel(0).decodedText.clear();
            engine.Channel(1).decodedText.clear();
        }
    }
    benchmark::DoNotOptimize(engine.Channel(0).decodedText.size());
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
    // Seconds of audio per second of processing. A block lasts 46.4 ms, so 46.4 microseconds per
    // block reads as 1000.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

void BM_EngineBlockFsk31Dual(benchmark::State& state) {
    RunEngine(state, ModemMode::Fsk31);
}
void BM_EngineBlockFsk63Dual(benchmark::State& state) {
    RunEngine(state, ModemMode::Fsk63);
}
void BM_EngineBlockPactorDual(benchmark::State& state) {
    RunEngine(state, ModemMode::Pactor);
}
BENCHMARK(BM_EngineBlockFsk31Dual);
BENCHMARK(BM_EngineBlockFsk63Dual);
BENCHMARK(BM_EngineBlockPactorDual);

}  // namespace
}  // namespace varkona
