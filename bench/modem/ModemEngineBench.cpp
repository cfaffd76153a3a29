// The engine's per-block path and the transmitter's refill.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "modem/ModemEngine.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr std::size_t kBlock = 512;
// 20 s at 11 025 samples per second.
constexpr std::size_t kTwentySeconds = 220500;

const std::string kText =
    "TEST2 de TEST1 good morning, thanks for the call. Name is Pat, QTH near the river, "
    "rig runs 30 W into a dipole. How copy? 599 599 73 and good DX. 0123456789 ?/=+-.,:\r\n";

// Endless text for the transmitter.
class LoopingText : public TransmitTextSource {
public:
    // Never returns nullopt, and Clear() does nothing, so a transmitter fed from here does not run
    // out of text.
    std::optional<std::uint8_t> NextCharacter() override {
        const auto c = static_cast<std::uint8_t>(kText[pos_]);
        pos_ = (pos_ + 1) % kText.size();
        return c;
    }
    void Clear() override {}

private:
    std::size_t pos_ = 0;
};

// `count` samples of text sent in `mode` at 1000 Hz (and, mixed in, at
// 1200 Hz for channel B).
std::vector<std::int16_t> Signal(ModemMode mode, std::size_t count) {
    std::vector<std::int16_t> out(count, 0);
    // Each tone gets its own engine and starts the text afresh; the second pass adds to what the
    // first left in `out`.
    for (const double hz : {1000.0, 1200.0}) {
        ModemSettings s;
        s.lastFrequency = hz;
        ModemEngine engine(s);
        engine.SelectMode(mode);
        LoopingText text;
        engine.SetTransmitText(&text);
        std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
        engine.GetTransmitter().Start();
        for (std::size_t at = 0; at < count; at += buffer.size()) {
            engine.GetTransmitter().Refill(buffer);
            engine.TransferDecodedText(TransferEvent::PlayedBuffer);
            // The second condition drops the part of the last buffer that lies beyond `count`.
            for (std::size_t n = 0; n < buffer.size() && at + n < count; ++n) {
                // A quarter of full scale per tone leaves room for the sum: two tones reach at
                // most 2 * 8192 = 16384, which fits in 16 bits.
                out[at + n] = static_cast<std::int16_t>(out[at + n] + buffer[n] / 4);
            }
        }
    }
    return out;
}

// One 512-sample capture block decoded by both channels, with the text
// hand-off that follows it.
void BM_ProcessBlockDual(benchmark::State& state) {
    // Benchmark arguments are integers, so the mode goes through ModeNumber at registration and
    // back again here.
    const ModemMode mode = ModeFromNumber(static_cast<int>(state.range(0)));
    const auto signal = Signal(mode, kRate * 20);
    ModemSettings s;
    s.dual = true;
    ModemEngine engine(s);
    engine.SelectMode(mode);
    std::size_t at = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Counted only around decoding and clearing, so allocations elsewhere in the loop stay
        // out. The counter shows the total of the run, not a mean per block.
        const std::size_t before = bench::AllocationCount();
        engine.ProcessBlock({signal.data() + at, kBlock}, 3);
        // Cleared after each block; otherwise the text would grow with the iteration count and its
        // growth would show up as allocations.
        engine.Channel(0).decodedText.clear();
        engine.Channel(1).decodedText.clear();
        allocations += bench::AllocationCount() - before;
        at += kBlock;
        // 430 full blocks fit into the 220 500 samples; the last 340 are skipped before the wrap.
        if (at + kBlock > signal.size()) {
            at = 0;
        }
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    // A block holds 512 / 11025 = 46.4 ms of audio; the rate divides the audio of all iterations
    // by the time taken.
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProcessBlockDual)
    ->Arg(ModeNumber(ModemMode::Bpsk31))
    ->Arg(ModeNumber(ModemMode::Bpsk63))
    ->Arg(ModeNumber(ModemMode::Qpsk31))
    ->Unit(benchmark::kMicrosecond);

// Re-decoding 20 s of recorded audio with one channel, as a replay after a
// retune does.
void BM_Redecode20Seconds(benchmark::State& state) {
    const ModemMode mode = ModeFromNumber(static_cast<int>(state.range(0)));
    const auto signal = Signal(mode, kTwentySeconds);
    // Kept across iterations, so from the second pass on decoding starts in the state the previous
    // pass left.
    ModemEngine engine;
    engine.SelectMode(mode);
    for (auto _ : state) {
        for (std::size_t at = 0; at < signal.size(); at += kBlock) {
            // Here the tail is decoded too: 430 blocks of 512 samples and a last one of 340.
            const std::size_t n = std::min(kBlock, signal.size() - at);
            engine.ProcessBlock({signal.data() + at, n}, 1);
        }
        engine.TransferDecodedText(TransferEvent::CaptureBlock);
        benchmark::DoNotOptimize(engine.Channel(0).decodedText.data());
    }
}
BENCHMARK(BM_Redecode20Seconds)
    ->Arg(ModeNumber(ModemMode::Bpsk31))
    ->Arg(ModeNumber(ModemMode::Qpsk31))
    ->Unit(benchmark::kMillisecond);

// One 1024-sample playback buffer refilled by the transmitter while it sends
// text.
void BM_TransmitterRefill(benchmark::State& state) {
    const ModemMode mode = ModeFromNumber(static_cast<int>(state.range(0)));
    ModemEngine engine;
    engine.SelectMode(mode);
    LoopingText text;
    engine.SetTransmitText(&text);
    std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
    Transmitter& tx = engine.GetTransmitter();
    // Started once, before the loop; as the text is endless, later refills need no restart.
    tx.Start();
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = bench::AllocationCount();
        tx.Refill(buffer);
        engine.Channel(0).decodedText.clear();
        allocations += bench::AllocationCount() - before;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    // A 1024-sample buffer plays for 92.9 ms, so a refill in 92.9 microseconds reads as 1000.
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(buffer.size()) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TransmitterRefill)
    ->Arg(ModeNumber(ModemMode::Bpsk31))
    ->Arg(ModeNumber(ModemMode::Bpsk63))
    ->Arg(ModeNumber(ModemMode::Qpsk31))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varkona
