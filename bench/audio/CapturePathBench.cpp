/*
 * Measures the receive path below the user interface, once block by block as live capture and once
 * as a replay of stored history. A synthesized BPSK31 signal goes either through LoopDevice and
 * the sound engine or straight from the history, and both routes end in the same modem by way of
 * ModemOnlyHost. Everything runs on the benchmark's thread, so a delivered block waits until the
 * loop services the device. In both benchmarks the modem's mode is selected before any audio
 * reaches it.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/BufferedSoundDevice.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "modem/ModemEngine.h"
#include "spectrum/SpectrumAnalyser.h"

namespace {

using namespace varkona;

// A device whose "driver" is the benchmark loop itself, so the measured
// path includes the hand-off through the buffer queues.
class LoopDevice final : public BufferedSoundDevice {
public:
    void Deliver(const std::int16_t* s, std::size_t n) { PushCaptureSamples(s, n); }
    std::vector<std::string> InputDeviceNames() override { return {"loop"}; }
    std::vector<std::string> OutputDeviceNames() override { return {"loop"}; }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return true; }
    void OnClosePlayback() override {}
};

// Stands between the sound engine and the modem, passing on blocks, text events and the AFC step
// after a replay chunk. It holds the modem by reference, so the modem must outlive it. Wait
// returns at once, so no sleeping enters the timings.
struct ModemOnlyHost final : SoundEngineHost {
    ModemEngine& modem;
    SpectrumAnalyser analyser;
    explicit ModemOnlyHost(ModemEngine& m) : modem(m) {}
    void SpectrumInput(std::span<const std::int16_t> s) override {
        if (analyser.Collect(s)) {
            analyser.ClearReady();  // the display took the frame
        }
    }
    void ProcessBlock(std::span<const std::int16_t> s, unsigned mask) override {
        modem.ProcessBlock(s, mask);
    }
    void TransferDecodedText(TransferEvent e) override { modem.TransferDecodedText(e); }
    bool RefillPlayback(int, std::span<std::int16_t>) override { return true; }
    void AfterReplayChunk() override { modem.RunAfc(); }
    void Wait(std::chrono::milliseconds) override {}
};

// A BPSK31 signal at 1000 Hz (channel A) in light noise; 20 s of it.
std::vector<std::int16_t> Signal(std::size_t n) {
    ModemSettings s;
    s.lastFrequency = 1000.0;
    ModemEngine tx(s);
    tx.SelectMode(ModemMode::Bpsk31);
    std::vector<std::int16_t> audio;
    std::array<std::int16_t, 1024> buffer{};
    tx.GetTransmitter().Start();
    // The transmitter fills whole buffers of 1024 samples, so the loop usually overshoots n and
    // the resize below trims the excess. If Refill stops queueing early, that resize pads with
    // silence instead.
    while (audio.size() < n && tx.GetTransmitter().Refill(buffer) == RefillResult::Queued) {
        audio.insert(audio.end(), buffer.begin(), buffer.end());
    }
    audio.resize(n);
    std::uint32_t seed = 1;
    for (auto& v : audio) {
        // A fixed-seed generator makes the noise the same on each run. Its top byte less 128 gives
        // -128 to 127, and halving the signal first leaves room for it: 32767 becomes 16383, at
        // most 16510 with noise.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(v / 2 + static_cast<int>((seed >> 24) & 0xFF) - 128);
    }
    return audio;
}

ModemSettings DualBpsk31() {
    ModemSettings s;
    s.lastFrequency = 1000.0;
    s.dual = true;
    s.afc = true;
    return s;
}

// The whole capture path of one 512-sample block: device hand-off, spectrum
// frame, both channels' BPSK31 receivers, history append, text hand-off and
// re-queue. Real time per block is 46.4 ms at 11025 Hz.
void BM_CaptureBlock(benchmark::State& state) {
    const std::vector<std::int16_t> audio = Signal(11025 * 20);
    ModemEngine modem(DualBpsk31());
    modem.SelectMode(ModemMode::Bpsk31);
    ModemOnlyHost host(modem);
    LoopDevice device;
    SoundHistory history;
    history.Create(20, 11025);
    modem.SetSoundHistory(&history);
    // Declared last so that it is destroyed first, while the device, host and history it was given
    // still exist.
    SoundEngine engine(device, host, &history, 11025);
    engine.Start();
    std::size_t pos = 0;
    for (auto _ : state) {
        // 220500 samples hold 430 full blocks; the remaining 340 are skipped, as a block must not
        // run past the end. The jump back to 0 breaks the signal's phase once per pass.
        if (pos + 512 > audio.size()) {
            pos = 0;
        }
        device.Deliver(audio.data() + pos, 512);
        pos += 512;
        engine.ServiceDevice(1);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        512.0 / 11025.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureBlock)->Unit(benchmark::kMicrosecond);

// Re-decoding a full 20 s history (220 500 samples) on one channel.
void BM_HistoryReplay20s(benchmark::State& state) {
    const std::vector<std::int16_t> audio = Signal(11025 * 20);
    ModemEngine modem(DualBpsk31());
    modem.SelectMode(ModemMode::Bpsk31);
    ModemOnlyHost host(modem);
    LoopDevice device;
    SoundHistory history;
    history.Create(20, 11025);
    history.Append(audio);
    // Feeds replayed chunks to the same host as live capture. It reports no capture block waiting,
    // so the replay gets no cue from here to give way.
    struct Target final : ReplayTarget {
        ModemOnlyHost& host;
        explicit Target(ModemOnlyHost& h) : host(h) {}
        void ProcessReplayChunk(std::span<const std::int16_t> s, unsigned mask) override {
            host.ProcessBlock(s, mask);
        }
        void AfterReplayChunk() override { host.AfterReplayChunk(); }
        bool CaptureBlockWaiting() override { return false; }
    } target(host);
    for (auto _ : state) {
        history.StartReplay(0);
        history.FeedReplays(target);
        // Dropped after each pass, or the text would pile up over the iterations and later passes
        // would carry its growth.
        modem.Channel(0).decodedText.clear();
    }
    // Counts samples, so the items-per-second figure divided by 11025 is the speed relative to
    // real time.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(audio.size()));
}
BENCHMARK(BM_HistoryReplay20s)->Unit(benchmark::kMillisecond);

}  // namespace
