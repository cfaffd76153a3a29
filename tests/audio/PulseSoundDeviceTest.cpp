// The sound-server device against a real server with two null sinks given
// card-like descriptions: listing, choice by name, another plug order, and
// the chosen card going away and coming back.
#include "audio/devices/PulseSoundDevice.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundEngine.h"
#include "audio/SoundServerFixture.h"
#include "spectrum/SpectrumAnalyser.h"

namespace varkona {
namespace {

using namespace std::chrono_literals;

// The two descriptions differ in their first words but share the ending "Analog Stereo". The tests
// still find a card by its unique sink name, since the server may list other cards as well.
constexpr const char* kRigDescription = "USB Audio CODEC Analog Stereo";
constexpr const char* kBuiltInDescription = "Built-in Audio Analog Stereo";

// Records what the engine does to the frame; plays a tone while transmitting.
struct RigHost : SoundEngineHost {
    double frequency = 1000.0;
    // Left true, the capture side stays open during a transmission, which is how the tone can come
    // back through the monitor.
    bool imd = true;  // keep capturing while sending
    // The phase carries over from one buffer to the next. Starting again at zero in each buffer
    // would break the sine at every join and smear the measured tone.
    double phase = 0.0;
    std::vector<std::int16_t> captured;
    std::vector<std::string> errors;
    bool ptt = false;
    int restored = 0;

    void ProcessBlock(std::span<const std::int16_t> s, unsigned) override {
        captured.insert(captured.end(), s.begin(), s.end());
    }
    void TransferDecodedText(TransferEvent) override {}
    bool ImdMeasuring() const override { return imd; }
    bool RefillPlayback(int, std::span<std::int16_t> buffer) override {
        for (auto& s : buffer) {
            // The amplitude of 10000 fits in 16 bits and gives an RMS of about 7071.
            s = static_cast<std::int16_t>(std::lround(10000.0 * std::sin(phase)));
            // At 1000 Hz the step is about 0.57 radians, so one cycle takes roughly 11 samples.
            phase += 2.0 * std::numbers::pi * frequency / 11025.0;
        }
        // True means more is to follow, so the transmission has no final buffer and goes on until
        // the test or a lost card ends it.
        return true;
    }
    void SetPtt(bool on) override { ptt = on; }
    void ShowError(std::string_view text, std::string_view) override { errors.emplace_back(text); }
    void RestoreReceiveSide() override { ++restored; }
    void Wait(std::chrono::milliseconds) override {}
};

// The owner's event loop with its 300 ms timer, until `done` or the time is up.
template <typename Done>
bool RunUntil(SoundEngine& engine, std::chrono::milliseconds limit, Done done) {
    // The steady clock keeps the limit right even if the system time is changed during the run.
    const auto end = std::chrono::steady_clock::now() + limit;
    auto nextTick = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) {
            return true;
        }
        // The poll ends after 20 ms at the latest, so `done` and the timer are still looked at
        // when the device stays silent, as an unplugged card does. The device is serviced after a
        // timeout too.
        pollfd p{engine.Device().WakeFd(), POLLIN, 0};
        poll(&p, 1, 20);
        engine.ServiceDevice();
        if (std::chrono::steady_clock::now() >= nextTick) {
            engine.OnTimerTick();
            // The next tick is counted from the planned time and not from now, so a slow pass does
            // not stretch the average period. One pass gives at most one tick; missed ticks follow
            // on the next passes.
            nextTick += 300ms;
        }
    }
    // A last look, for a condition that became true in the final pass.
    return done();
}

void RunFor(SoundEngine& engine, std::chrono::milliseconds duration) {
    // The condition never holds, so the loop runs for the whole duration and its result means
    // nothing.
    RunUntil(engine, duration, [] { return false; });
}

double Rms(const std::vector<std::int16_t>& audio) {
    double sum = 0.0;
    for (auto s : audio) {
        // The cast makes the product and the sum floating point. Two full-scale squares of 2^30
        // each would already overflow a 32-bit int.
        sum += static_cast<double>(s) * s;
    }
    // Empty audio gives 0.0, the same as silence, so a caller that expects silence must first
    // check that something was captured.
    return audio.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(audio.size()));
}

// Gives the position of the first entry with this stable name, or -1. Callers must rule out -1
// before they turn the result into an index.
int IndexOf(const std::vector<SoundDeviceEntry>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Each test runs against PulseAudio and against PipeWire's PulseAudio service.
class PulseSoundDeviceTest : public ::testing::TestWithParam<const char*> {
protected:
    // Static, so that the initialiser of `server` can call it while the fixture is still being
    // built.
    static bool PipeWire() { return std::string(GetParam()) == "PipeWire"; }
    void SetUp() override {
        if (PipeWire()) {
            VARKONA_REQUIRE_PIPEWIRE();
        } else {
            VARKONA_REQUIRE_SOUND_SERVER();
        }
        // The built-in card is loaded before the rig's card. The plug order test depends on this,
        // because it loads them the other way round later.
        ASSERT_TRUE(builtIn.Load(false));
        ASSERT_TRUE(rig.Load(false));
    }
    // Waits until both new sinks have started delivering audio.
    static void WarmUp() { std::this_thread::sleep_for(2300ms); }

    // Members are built in this order and destroyed in reverse, so the server choice is made
    // before the cards exist and outlasts them.
    UseSoundServer server{PipeWire()};
    NullSinkCard builtIn{UniqueSinkName("builtin"), kBuiltInDescription};
    NullSinkCard rig{UniqueSinkName("rig"), kRigDescription};
};

TEST_P(PulseSoundDeviceTest, ListsTheCardsByDescriptionWithTheirStableNames) {
    PulseSoundDevice device;
    ASSERT_TRUE(device.Available());
    const auto outputs = device.OutputDevices();
    const int b = IndexOf(outputs, builtIn.Name());
    const int r = IndexOf(outputs, rig.Name());
    // A -1 cast to std::size_t would index far outside the list, so the test stops here if a card
    // is missing.
    ASSERT_GE(b, 0);
    ASSERT_GE(r, 0);
    EXPECT_EQ(outputs[static_cast<std::size_t>(r)].description, kRigDescription);
    EXPECT_EQ(outputs[static_cast<std::size_t>(b)].description, kBuiltInDescription);
    // The plain list of names must run in the same order as the entries, because one index is used
    // for both.
    EXPECT_EQ(device.OutputDeviceNames()[static_cast<std::size_t>(r)], kRigDescription);

    const auto inputs = device.InputDevices();
    const int m = IndexOf(inputs, rig.Monitor());
    ASSERT_GE(m, 0);
    EXPECT_EQ(inputs[static_cast<std::size_t>(m)].description,
              std::string("Monitor of ") + kRigDescription);
}

TEST_P(PulseSoundDeviceTest, TheCardChosenByNameCarriesTheToneBothWays) {
    WarmUp();
    PulseSoundDevice device;
    RigHost host;
    SoundEngine engine(device, host, nullptr, 11025);
    // The input is the monitor of the very sink that is played to, so the engine hears its own
    // output.
    engine.SetDeviceNames(rig.Monitor(), rig.Name());
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive) << device.LastError();
    EXPECT_EQ(device.CaptureSourceName(), rig.Monitor());
    // With `imd` true, capture goes on beside playback.
    engine.Transmit();
    ASSERT_TRUE(device.PlaybackOpen()) << device.LastError();
    EXPECT_EQ(device.PlaybackSinkName(), rig.Name());
    RunFor(engine, 800ms);
    // The first 800 ms are thrown away, so silence from before the tone reached the monitor does
    // not count in the measurement.
    host.captured.clear();
    RunFor(engine, 1500ms);
    engine.SoundOff();
    // 1500 ms at 11025 Hz is about 16500 samples; half of that is enough and allows for delivery
    // in large pieces.
    ASSERT_GT(host.captured.size(), 8000u);
    // 1000 Hz lies between bins 185 and 186.
    EXPECT_NEAR(LoudestBin(host.captured), 186, 1);
    // Far below the 7071 of the generated sine, which leaves room for a lower volume but not for
    // silence.
    EXPECT_GT(Rms(host.captured), 1000.0);

    // The other card heard nothing of it.
    RigHost quiet;
    SoundEngine other(device, quiet, nullptr, 11025);
    other.SetDeviceNames(builtIn.Monitor(), builtIn.Name());
    other.Start();
    ASSERT_EQ(other.State(), SoundState::Receive);
    RunFor(other, 600ms);
    other.SoundOff();
    // Without this check the next one would pass on no audio at all, since Rms gives 0 for an
    // empty vector.
    ASSERT_FALSE(quiet.captured.empty());
    EXPECT_LT(Rms(quiet.captured), 10.0);
}

TEST_P(PulseSoundDeviceTest, TheChoiceSurvivesAnotherPlugOrder) {
    std::string inputName;
    std::string outputName;
    int oldInput = -1;
    {
        // The inner scope destroys the first engine and device before the cards are reloaded. Only
        // the two names and the old position are carried over, much as a settings file would do.
        PulseSoundDevice device;
        RigHost host;
        SoundEngine engine(device, host, nullptr, 11025);
        oldInput = IndexOf(device.InputDevices(), rig.Monitor());
        const int output = IndexOf(device.OutputDevices(), rig.Name());
        ASSERT_GE(oldInput, 0);
        // As the Sound card dialog does: entries chosen by position.
        engine.ApplySoundCard(11025, oldInput, output);
        ASSERT_EQ(engine.State(), SoundState::Receive);
        inputName = engine.InputDeviceName();
        outputName = engine.OutputDeviceName();
        engine.SoundOff();
    }
    EXPECT_EQ(inputName, rig.Monitor());
    EXPECT_EQ(outputName, rig.Name());

    // "Reboot" with the cards found the other way round.
    rig.Unload();
    builtIn.Unload();
    // The rig's card now comes first, the reverse of SetUp.
    ASSERT_TRUE(rig.Load(false));
    ASSERT_TRUE(builtIn.Load(false));
    PulseSoundDevice device;
    const int newInput = IndexOf(device.InputDevices(), rig.Monitor());
    // If the position had stayed the same, the old id would still open the right card and the test
    // would prove nothing about names.
    ASSERT_NE(newInput, oldInput);
    RigHost host;
    SoundEngine engine(device, host, nullptr, 11025);
    engine.SetDevices(oldInput, -1);  // the stale ids of the settings file
    engine.SetDeviceNames(inputName, outputName);
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive);
    EXPECT_EQ(device.CaptureSourceName(), rig.Monitor());
    // The engine has replaced the stale id with the position found through the name.
    EXPECT_EQ(engine.InputDevice(), newInput);
    engine.SoundOff();
}

TEST_P(PulseSoundDeviceTest, UnpluggedCardStopsWithTheMessageAndResumesWhenBack) {
    WarmUp();
    PulseSoundDevice device;
    RigHost host;
    // Capture is closed while sending, so the loss has to be noticed with playback alone open.
    host.imd = false;
    SoundEngine engine(device, host, nullptr, 11025);
    std::vector<SoundEngine::DeviceEvent> events;
    engine.SetDeviceWatch([&](SoundEngine::DeviceEvent e) { events.push_back(e); });
    engine.SetDeviceNames(rig.Monitor(), rig.Name());
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive);
    RunFor(engine, 600ms);
    // Shows that audio really flowed before the card is pulled.
    ASSERT_FALSE(host.captured.empty());

    // Unplugged while transmitting: the transmitter is released at once.
    engine.Transmit();
    ASSERT_EQ(engine.State(), SoundState::Transmit);
    ASSERT_TRUE(host.ptt);
    RunFor(engine, 400ms);
    rig.Unload();
    // The loop both services the device and ticks the timer, so the loss may be noticed by either;
    // two seconds is the limit.
    EXPECT_TRUE(RunUntil(engine, 2000ms, [&] { return engine.State() == SoundState::Off; }));
    EXPECT_FALSE(host.ptt);
    EXPECT_FALSE(device.CaptureOpen());
    EXPECT_FALSE(device.PlaybackOpen());
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], kSoundCardErrorText);
    EXPECT_GE(host.restored, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], SoundEngine::DeviceEvent::Lost);
    EXPECT_TRUE(engine.WaitingForDevice());
    // Gone for a while: no second message, no other card picked instead.
    RunFor(engine, 700ms);
    // The built-in card is still present, so staying off shows that the engine does not fall back
    // to it.
    EXPECT_EQ(engine.State(), SoundState::Off);
    EXPECT_EQ(host.errors.size(), 1u);

    // The sink returns under the same name, which is what the waiting engine looks for.
    ASSERT_TRUE(rig.Load(false));
    // Cleared so that samples found below can only come from the new capture run.
    host.captured.clear();
    EXPECT_TRUE(RunUntil(engine, 2000ms, [&] { return engine.State() == SoundState::Receive; }))
        << "capture did not resume within two seconds";
    EXPECT_EQ(device.CaptureSourceName(), rig.Monitor());
    // A new null sink sends its first audio after one 2 s period.
    EXPECT_TRUE(RunUntil(engine, 4000ms, [&] { return !host.captured.empty(); }));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], SoundEngine::DeviceEvent::Returned);
    // The interrupted transmission is not taken up again; the engine comes back receiving.
    EXPECT_FALSE(host.ptt);
    engine.SoundOff();
}

TEST_P(PulseSoundDeviceTest, AbsentNamedCardFailsInsteadOfTakingAnother) {
    PulseSoundDevice device;
    RigHost host;
    SoundEngine engine(device, host, nullptr, 11025);
    // These names match no card, while two usable ones are loaded that a fallback could have
    // picked.
    engine.SetDeviceNames("vk_no_such_card.monitor", "vk_no_such_card");
    engine.Start();
    EXPECT_EQ(engine.State(), SoundState::Off);
    ASSERT_EQ(host.errors.size(), 1u);
    // A card that was absent from the beginning is waited for just like one that was lost.
    // Switching the sound off gives up the wait.
    EXPECT_TRUE(engine.WaitingForDevice());
    engine.SoundOff();
    EXPECT_FALSE(engine.WaitingForDevice());
}

// The prefix is left empty and the generator uses the parameter itself, so the server's name ends
// the test name. GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(, PulseSoundDeviceTest, ::testing::Values("PulseAudio", "PipeWire"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace varkona
