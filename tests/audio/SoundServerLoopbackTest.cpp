// Sound through a real sound server: the engine plays into the server's null
// sink and captures its monitor. Needs the server that
// scripts/services.d/pulseaudio.sh starts (CI does).
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "audio/ModemHost.h"
#include "audio/SoundEngine.h"
#include "audio/SoundServerFixture.h"
#include "audio/devices/PortAudioDevice.h"
#include "spectrum/SpectrumAnalyser.h"

namespace varkona {
namespace {

// A null sink of this test's own, made the default output and input of this
// process, so tests running at the same time never hear each other.
class PrivateSink {
public:
    PrivateSink() {
        static int counter = 0;
        name_ = "vk_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        const std::string command = "pactl load-module module-null-sink sink_name=" + name_ +
                                    " rate=11025 channels=1 format=s16le 2>/dev/null";
        if (FILE* p = popen(command.c_str(), "r")) {
            char line[64] = {};
            if (std::fgets(line, sizeof line, p) != nullptr) {
                module_ = std::atoi(line);
            }
            pclose(p);
        }
        if (module_ >= 0) {
            setenv("PULSE_SINK", name_.c_str(), 1);
            setenv("PULSE_SOURCE", (name_ + ".monitor").c_str(), 1);
            // A silent stream keeps the idle null sink from running in 2 s steps.
            std::string device = "--device=" + name_;
            const char* argv[] = {"pacat",
                                  "--playback",
                                  "--raw",
                                  "--rate=11025",
                                  "--channels=1",
                                  "--format=s16le",
                                  "--latency-msec=20",
                                  device.c_str(),
                                  "/dev/zero",
                                  nullptr};
            if (posix_spawnp(&keeper_, "pacat", nullptr, nullptr, const_cast<char**>(argv),
                             environ) != 0) {
                keeper_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
    ~PrivateSink() {
        if (keeper_ > 0) {
            kill(keeper_, SIGTERM);
            waitpid(keeper_, nullptr, 0);
        }
        unsetenv("PULSE_SINK");
        unsetenv("PULSE_SOURCE");
        if (module_ >= 0) {
            const std::string command =
                "pactl unload-module " + std::to_string(module_) + " 2>/dev/null";
            [[maybe_unused]] const int rc = std::system(command.c_str());
        }
    }
    PrivateSink(const PrivateSink&) = delete;
    PrivateSink& operator=(const PrivateSink&) = delete;
    bool Ok() const { return module_ >= 0; }

private:
    std::string name_;
    int module_ = -1;
    pid_t keeper_ = -1;
};

// Plays a tone for a number of buffers and keeps what comes back.
struct ToneHost : SoundEngineHost {
    double frequency = 1000.0;
    int rate = 11025;
    int buffersToPlay = 24;
    int refills = 0;
    double phase = 0.0;
    std::vector<std::int16_t> captured;

    void ProcessBlock(std::span<const std::int16_t> s, unsigned) override {
        captured.insert(captured.end(), s.begin(), s.end());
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

class SoundServerLoopback : public ::testing::TestWithParam<int> {};

TEST_P(SoundServerLoopback, PlayedToneComesBackAtTheProgramsRate) {
    VARKONA_REQUIRE_SOUND_SERVER();
    PrivateSink sink;
    ASSERT_TRUE(sink.Ok());
    PortAudioDevice::Options options;
    options.deviceRate = GetParam();  // 0: the device runs at 11025 Hz itself
    PortAudioDevice device(options);
    ASSERT_TRUE(device.Available());
    ASSERT_FALSE(device.InputDeviceNames().empty());
    ToneHost host;
    SoundEngine engine(device, host, nullptr, 11025);
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive) << device.LastError();
    if (GetParam() != 0) {
        EXPECT_EQ(device.CaptureDeviceRate(), GetParam());
    }
    RunFor(engine, std::chrono::milliseconds(300));
    engine.Transmit();
    ASSERT_EQ(engine.State(), SoundState::Transmit);
    ASSERT_TRUE(device.PlaybackOpen()) << device.LastError();
    RunFor(engine, std::chrono::milliseconds(1000));
    // Samples arrive at the program's rate whatever rate the device runs at.
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t n0 = host.captured.size();
    RunFor(engine, std::chrono::milliseconds(2000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double rate = static_cast<double>(host.captured.size() - n0) / seconds;
    EXPECT_NEAR(rate, 11025.0, 0.2 * 11025.0);
    RunFor(engine, std::chrono::milliseconds(1000));
    EXPECT_EQ(engine.State(), SoundState::Receive);  // the final buffer came back
    EXPECT_FALSE(device.PlaybackOpen());
    engine.SoundOff();
    // 1000 Hz lies between bins 185 and 186; a loaded machine's dropouts can tip the
    // peak one bin either way, while a wrong rate would move it by fifteen or more.
    EXPECT_NEAR(LoudestBin(host.captured), 186, 1);
}

// A BPSK31 transmission leaves through the server and is decoded from what
// comes back.
TEST(SoundServerLoopbackText, TransmissionDecodesToTheSentText) {
    VARKONA_REQUIRE_SOUND_SERVER();
    PrivateSink sink;
    ASSERT_TRUE(sink.Ok());
    PortAudioDevice device;
    testing::ModemHost host(testing::Bpsk31At(1000.0), testing::Bpsk31At(1000.0), "CQ VK7TST");
    host.keepCapturing = true;  // the loop needs capture while sending
    SoundEngine engine(device, host, nullptr, 11025);
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive) << device.LastError();
    engine.Transmit();
    ASSERT_EQ(engine.State(), SoundState::Transmit);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (engine.State() == SoundState::Transmit && std::chrono::steady_clock::now() < deadline) {
        RunFor(engine, std::chrono::milliseconds(100));
    }
    EXPECT_EQ(engine.State(), SoundState::Receive);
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
