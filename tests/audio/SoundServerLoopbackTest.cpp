// Sound through a real sound server: the engine plays into the server's null
// sink and captures its monitor. Needs the server that
// scripts/services.d/pulseaudio.sh starts (CI does); skips without it.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "audio/ModemHost.h"
#include "audio/SoundEngine.h"
#include "audio/devices/PortAudioDevice.h"
#include "spectrum/SpectrumAnalyser.h"

namespace varkona {
namespace {

bool SoundServerRunning() {
    return std::getenv("VARKONA_SOUND_SERVER") != nullptr;
}

// Plays a tone for a number of buffers and keeps what comes back.
struct ToneHost : SoundEngineHost {
    double frequency = 1000.0;
    int rate = 11025;
    int buffersToPlay = 24;
    int refills = 0;
    double phase = 0.0;
    std::vector<std::int16_t> captured;

    void ProcessBlock(const std::int16_t* s, std::size_t bytes, unsigned) override {
        captured.insert(captured.end(), s, s + bytes / 2);
    }
    void TransferDecodedText(TransferEvent) override {}
    bool ImdMeasuring() const override { return true; }  // keep capturing while sending
    bool RefillPlayback(int, std::span<std::int16_t> buffer) override {
        if (++refills > buffersToPlay + kCirculatingPlaybackBuffers) {
            return false;
        }
        const bool silent = refills > buffersToPlay;
        for (auto& s : buffer) {
            s = silent ? 0 : static_cast<std::int16_t>(std::lround(10000.0 * std::sin(phase)));
            phase += 2.0 * std::numbers::pi * frequency / rate;
        }
        return true;
    }
    void Wait(std::chrono::milliseconds) override {}
};

// Runs the owner's event loop until the deadline.
void RunFor(SoundEngine& engine, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    auto nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{engine.Device().WakeFd(), POLLIN, 0};
        poll(&p, 1, 20);
        engine.ServiceDevice();
        if (std::chrono::steady_clock::now() >= nextTick) {
            engine.OnTimerTick();
            nextTick += std::chrono::milliseconds(300);
        }
    }
}

// Strongest bin over the captured audio, frame by frame.
int LoudestBin(const std::vector<std::int16_t>& audio) {
    SpectrumAnalyser analyser;
    std::vector<float> sum(kSpectrumBins, 0.0f);
    for (std::size_t i = 0; i + 512 <= audio.size(); i += 512) {
        if (analyser.Collect(std::span(audio).subspan(i, 512))) {
            const auto& line = analyser.ComputeLevelLine(kFftWindowHann);
            for (int k = 0; k < kSpectrumBins; ++k) {
                sum[static_cast<std::size_t>(k)] += line[static_cast<std::size_t>(k)];
            }
            analyser.ClearReady();
        }
    }
    return static_cast<int>(std::max_element(sum.begin(), sum.end()) - sum.begin());
}

class SoundServerLoopback : public ::testing::TestWithParam<int> {};

TEST_P(SoundServerLoopback, PlayedToneComesBackAtTheProgramsRate) {
    if (!SoundServerRunning()) {
        GTEST_SKIP() << "no sound server (start it with scripts/services.d/pulseaudio.sh)";
    }
    PortAudioDevice::Options options;
    options.deviceRate = GetParam();  // 0: the device runs at 11025 Hz itself
    PortAudioDevice device(options);
    ASSERT_TRUE(device.Available());
    ASSERT_FALSE(device.InputDeviceNames().empty());
    ToneHost host;
    SoundEngine engine(device, host, nullptr, nullptr, 11025);
    engine.Start();
    ASSERT_EQ(engine.State(), kSoundReceive) << device.LastError();
    if (GetParam() != 0) {
        EXPECT_EQ(device.CaptureDeviceRate(), GetParam());
    }
    RunFor(engine, std::chrono::milliseconds(300));
    engine.Transmit();
    ASSERT_EQ(engine.State(), kSoundTransmit);
    ASSERT_TRUE(device.PlaybackOpen()) << device.LastError();
    RunFor(engine, std::chrono::milliseconds(3500));
    EXPECT_EQ(engine.State(), kSoundReceive);  // the final buffer came back
    EXPECT_FALSE(device.PlaybackOpen());
    engine.SoundOff();
    // About 3.8 s captured at 11025 Hz whatever rate the device ran at.
    EXPECT_NEAR(static_cast<double>(host.captured.size()), 3.8 * 11025, 0.5 * 11025);
    EXPECT_EQ(LoudestBin(host.captured), 186);  // 1000 Hz
}

// A BPSK31 transmission leaves through the server and is decoded from what
// comes back.
TEST(SoundServerLoopbackText, TransmissionDecodesToTheSentText) {
    if (!SoundServerRunning()) {
        GTEST_SKIP() << "no sound server (start it with scripts/services.d/pulseaudio.sh)";
    }
    PortAudioDevice device;
    testing::ModemHost host(testing::Bpsk31At(1000.0), testing::Bpsk31At(1000.0), "CQ VK7TST");
    host.keepCapturing = true;  // the loop needs capture while sending
    SoundEngine engine(device, host, nullptr, nullptr, 11025);
    engine.Start();
    ASSERT_EQ(engine.State(), kSoundReceive) << device.LastError();
    engine.Transmit();
    ASSERT_EQ(engine.State(), kSoundTransmit);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (engine.State() == kSoundTransmit && std::chrono::steady_clock::now() < deadline) {
        RunFor(engine, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(engine.State(), kSoundReceive);
    RunFor(engine, std::chrono::milliseconds(500));
    engine.SoundOff();
    EXPECT_NE(host.received.text.find("CQ VK7TST"), std::string::npos)
        << "received: " << host.received.text;
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, SoundServerLoopback, ::testing::Values(0, 48000));

TEST(PortAudioDevice, UnknownDeviceIdFailsCleanly) {
    PortAudioDevice device;
    EXPECT_FALSE(device.StartCapture(999, 11025));
    EXPECT_FALSE(device.CaptureOpen());
    EXPECT_FALSE(device.LastError().empty());
    EXPECT_FALSE(device.OpenPlayback(999, 11025));
}

}  // namespace
}  // namespace varkona
