// The main frame's share of the receive path: one 512-sample capture block
// through the sound engine, spectrum collection (a line every fourth block),
// both channels, history append and text hand-off; and one timer step.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "app/FrameUi.h"
#include "app/MainFrameLogic.h"
#include "audio/BufferedSoundDevice.h"

namespace varkona {
namespace {

// A sound device with no hardware behind it: capture starts at once and samples arrive only when
// the benchmark calls Push. Playback is refused, since only the receive side is measured.
class BenchDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {"bench"}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }
    void Push(const std::int16_t* samples, std::size_t n) { PushCaptureSamples(samples, n); }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

class QuietUi final : public FrameUi {
public:
    void ShowMessage(std::string_view, std::string_view, MessageIcon) override {}
};

// Two seconds of a BPSK31-like carrier with reversals, looped.
std::vector<std::int16_t> Audio() {
    // Rounded down to whole blocks: 22050 / 512 is 43, so 22016 samples remain. The capture
    // benchmark pushes a full block from pos without a bounds check and relies on this length
    // being a multiple of kCaptureBlockSamples.
    std::vector<std::int16_t> audio(11025 * 2 / kCaptureBlockSamples * kCaptureBlockSamples);
    for (std::size_t n = 0; n < audio.size(); ++n) {
        // A symbol lasts 11025 / 31.25 = 352.8 samples, so the sign flips at sample 353 and again
        // at 706. Dividing n, rather than adding up a rounded length, keeps the symbol edges from
        // drifting.
        const double symbol = std::floor(static_cast<double>(n) / 352.8);
        const double sign = std::fmod(symbol, 2.0) == 0.0 ? 1.0 : -1.0;
        audio[n] = static_cast<std::int16_t>(
            6000.0 * sign *
            std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / 11025));
    }
    return audio;
}

void BM_FrameCaptureBlock(benchmark::State& state) {
    QuietUi ui;
    BenchDevice device;
    MainFrameOptions options;
    options.transientSettings = true;
    options.skipWaits = true;
    // Arg(0) runs with the second receive channel off, Arg(1) with it on; the difference between
    // the two results is the cost of that channel.
    options.adjustSettings = [&](MainSettings& s) { s.secondRxChannel = state.range(0) != 0; };
    MainFrameLogic frame(ui, device, nullptr, options);
    frame.StartSound();
    frame.Tick();
    const auto audio = Audio();
    std::size_t pos = 0;
    for (auto _ : state) {
        device.Push(audio.data() + pos, kCaptureBlockSamples);
        frame.ServiceSound(1);
        // The last block starts at 21504; adding 512 gives 22016, which wraps to exactly 0.
        pos = (pos + kCaptureBlockSamples) % audio.size();
    }
    // kIsRate divides by the measured time: a block holds 46.4 ms of audio, so 0.1 ms per
    // iteration shows as about 464.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCaptureBlockSamples / 11025.0,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameCaptureBlock)->Arg(0)->Arg(1)->ArgName("dual")->Unit(benchmark::kMicrosecond);

void BM_FrameTick(benchmark::State& state) {
    QuietUi ui;
    BenchDevice device;
    MainFrameOptions options;
    options.transientSettings = true;
    options.skipWaits = true;
    MainFrameLogic frame(ui, device, nullptr, options);
    frame.StartSound();
    for (auto _ : state) {
        frame.Tick();
    }
}
BENCHMARK(BM_FrameTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varkona
