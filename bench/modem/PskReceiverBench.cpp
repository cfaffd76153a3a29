/*
 * Measures PSK decoding speed without the modem engine around it. A synthetic phase-stepped
 * carrier goes through a demodulator into a BPSK or QPSK decoder, or through the weak-signal
 * receiver that does both jobs itself, and ends in a sink that adds up character codes. The block
 * benchmarks loop over four seconds of signal and also count allocations; the twenty-second ones
 * pass the whole recording in one call. The stages are linked by raw pointers, so each is declared
 * after the one it feeds and destroyed before it.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "AllocationCounter.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/codec/CharacterOutput.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/receive/PskDemodulator.h"
#include "modem/receive/WeakPskReceiver.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr std::size_t kBlock = 512;
constexpr std::size_t kTwentySeconds = 220500;

class CountingOutput : public CharacterOutput {
public:
    // The sum gives the benchmark a result to keep without storing text, so the sink itself
    // allocates nothing. Unsigned overflow simply wraps.
    void Character(int, int code) override { sum += static_cast<unsigned>(code); }
    unsigned sum = 0;
};

// A 1000 Hz carrier with pseudo-random phase steps every 31.25 Bd symbol, so the receiver works
// on a real signal (clock pulls, decisions, characters).
std::vector<std::int16_t> TestSignal(std::size_t count, int quarterStep) {
    std::vector<std::int16_t> s(count);
    const double samplesPerSymbol = kRate / 31.25;
    unsigned lfsr = 0xACE1U;
    int phase = 0;
    std::size_t nextSymbol = 0;
    for (std::size_t n = 0; n < count; ++n) {
        if (n >= nextSymbol) {
            lfsr = (lfsr >> 1) ^ (-(lfsr & 1U) & 0xB400U);
            // `phase` counts quarter turns modulo 4. With quarterStep 2, low bits of 3 add 6 and
            // the mask leaves 2 from phase 0, a half turn, so only 0 and 180 degrees occur. With
            // quarterStep 1 all four phases can occur.
            phase = (phase + static_cast<int>(lfsr & 3U) * quarterStep) & 3;
            // This is n + 352.8 cut to a whole sample, so the steps fall at 0, 352, 704 and so on.
            nextSymbol = static_cast<std::size_t>((n / samplesPerSymbol + 1) * samplesPerSymbol);
        }
        const double v = 8000.0 * std::cos(2.0 * M_PI * 1000.0 * n / kRate + phase * M_PI / 2);
        s[n] = static_cast<std::int16_t>(std::lround(v));
    }
    return s;
}

template <typename DecoderT>
void RunBlocks(benchmark::State& state, double baud, int quarterStep) {
    // 44 100 samples hold 86 full blocks; the last 68 samples are not used. The phase steps keep
    // the same pace when `baud` is 62.5.
    const auto signal = TestSignal(kRate * 4, quarterStep);
    CountingOutput out;
    DecoderT decoder(0, &out);
    PskDemodulator demod(kRate, 1000.0, baud);
    demod.SetOutput(&decoder);
    std::size_t at = 0;
    // Read after signal and receiver are set up, so that their allocations are not counted.
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        demod.ProcessSamples(signal.data() + at, kBlock);
        at += kBlock;
        if (at + kBlock > signal.size()) {
            at = 0;
        }
    }
    benchmark::DoNotOptimize(out.sum);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}

// One 512-sample capture block through one channel's demodulator and decoder.
void BM_PskBlockBpsk31(benchmark::State& state) {
    // The last argument must suit the decoder: 2 gives the half-turn steps of BPSK, 1 the
    // quarter-turn steps of QPSK.
    RunBlocks<BpskDecoder>(state, 31.25, 2);
}
void BM_PskBlockBpsk63(benchmark::State& state) {
    RunBlocks<BpskDecoder>(state, 62.5, 2);
}
void BM_PskBlockQpsk31(benchmark::State& state) {
    RunBlocks<QpskDecoder>(state, 31.25, 1);
}
BENCHMARK(BM_PskBlockBpsk31);
BENCHMARK(BM_PskBlockBpsk63);
BENCHMARK(BM_PskBlockQpsk31);

// The same blocks through the weak-signal receiver (demodulation, sequence decoding, Varicode).
void RunWeakBlocks(benchmark::State& state, double baud, bool qpsk, int quarterStep) {
    const auto signal = TestSignal(kRate * 4, quarterStep);
    CountingOutput out;
    // This receiver reports to `out` directly, with no separate decoder in between, and learns the
    // modulation from SetQpsk instead of a template argument.
    WeakPskReceiver rx(0, kRate, 1000.0, baud);
    rx.SetQpsk(qpsk);
    rx.SetCharacterOutput(&out);
    std::size_t at = 0;
    const std::size_t before = bench::AllocationCount();
    for (auto _ : state) {
        rx.Process({signal.data() + at, kBlock});
        at += kBlock;
        if (at + kBlock > signal.size()) {
            at = 0;
        }
    }
    benchmark::DoNotOptimize(out.sum);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount() - before);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
void BM_WeakPskBlockBpsk31(benchmark::State& state) {
    RunWeakBlocks(state, 31.25, false, 2);
}
void BM_WeakPskBlockBpsk63(benchmark::State& state) {
    RunWeakBlocks(state, 62.5, false, 2);
}
void BM_WeakPskBlockQpsk31(benchmark::State& state) {
    RunWeakBlocks(state, 31.25, true, 1);
}
BENCHMARK(BM_WeakPskBlockBpsk31);
BENCHMARK(BM_WeakPskBlockBpsk63);
BENCHMARK(BM_WeakPskBlockQpsk31);

// 20 s of audio decoded by one channel in one go.
template <typename DecoderT>
void RunTwentySeconds(benchmark::State& state, int quarterStep) {
    const auto signal = TestSignal(kTwentySeconds, quarterStep);
    CountingOutput out;
    DecoderT decoder(0, &out);
    PskDemodulator demod(kRate, 1000.0, 31.25);
    demod.SetOutput(&decoder);
    for (auto _ : state) {
        // The demodulator and decoder live on from pass to pass, so only the first pass starts
        // fresh.
        demod.ProcessSamples(signal.data(), signal.size());
    }
    benchmark::DoNotOptimize(out.sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTwentySeconds));
}
void BM_PskTwentySecondsBpsk31(benchmark::State& state) {
    RunTwentySeconds<BpskDecoder>(state, 2);
}
void BM_PskTwentySecondsQpsk31(benchmark::State& state) {
    RunTwentySeconds<QpskDecoder>(state, 1);
}
BENCHMARK(BM_PskTwentySecondsBpsk31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PskTwentySecondsQpsk31)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varkona
