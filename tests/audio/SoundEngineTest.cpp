/*
 * Drives the sound engine through a fake device and a recording host, so no sound card or real
 * time is involved. Tests queue input with Capture, drain it with ServiceDevice, take output with
 * PlayOut and move time on by calling OnTimerTick. The host writes its callbacks into one log,
 * which lets a test compare their order across capture, transmission and loss of the card.
 * Captured audio is a counting ramp, so a lost or repeated sample shows up as a wrong value.
 */
#include "audio/SoundEngine.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "audio/SoundHistory.h"
#include "spectrum/SpectrumAnalyser.h"
#include "support/FakeSoundDevice.h"

namespace varkona {
namespace {

using test::FakeSoundDevice;

// Records what the engine asks of the frame.
struct RecordingHost : SoundEngineHost {
    // One list for the different callbacks keeps their order relative to each other. Error
    // messages go to `errors` instead and do not disturb a comparison of the log.
    std::vector<std::string> log;
    // Samples by receive channel: mask bit 0 feeds seenA and bit 1 feeds seenB, so a block with
    // mask 3 lands in both.
    std::vector<std::int16_t> seenA, seenB;
    bool displayReady = true;
    bool imd = false;
    // The count starts at 1 with the first refill, so -1 never matches and the transmission has no
    // end of its own.
    int finalAfterRefills = -1;  // refill number that reports the final buffer
    int refills = 0;
    bool ptt = false;
    std::vector<std::string> errors;

    void ProcessBlock(std::span<const std::int16_t> s, unsigned mask) override {
        log.push_back("process " + std::to_string(s.size()) + " mask " + std::to_string(mask));
        if ((mask & 1u) != 0) {
            seenA.insert(seenA.end(), s.begin(), s.end());
        }
        if ((mask & 2u) != 0) {
            seenB.insert(seenB.end(), s.begin(), s.end());
        }
    }
    void TransferDecodedText(TransferEvent e) override {
        log.push_back(e == TransferEvent::CaptureBlock ? "transfer capture" : "transfer played");
    }
    bool DisplayReady() const override { return displayReady; }
    // The spectrum is fed as the main frame feeds it.
    void SpectrumInput(std::span<const std::int16_t> s) override {
        // Collect reports true when a frame is complete. With blocks of 512 samples that happens
        // on the fourth.
        if (analyser.Collect(s)) {
            log.push_back("frame ready");
        }
    }
    bool RefillPlayback(int index, std::span<std::int16_t> buffer) override {
        ++refills;
        log.push_back("refill " + std::to_string(index));
        // The fill value names the buffer: 100 for buffer 0, 101 for buffer 1. Played samples thus
        // show which buffer they came from.
        std::fill(buffer.begin(), buffer.end(), static_cast<std::int16_t>(100 + index));
        // False marks the final buffer.
        return refills != finalAfterRefills;
    }
    void PrepareTransmission() override { log.push_back("prepare"); }
    void ResetFinalBufferMarker() override { log.push_back("marker"); }
    void SetPtt(bool on) override {
        // The state shows how things ended and the log shows when, or whether, the transmitter was
        // keyed in between.
        ptt = on;
        log.push_back(on ? "ptt on" : "ptt off");
    }
    void ShowError(std::string_view text, std::string_view caption) override {
        errors.push_back(std::string(caption) + ": " + std::string(text));
    }
    bool ImdMeasuring() const override { return imd; }
    // Pauses the engine asks for take no time here.
    void Wait(std::chrono::milliseconds) override {}
    void SampleRateChanged(int rate) override { log.push_back("rate " + std::to_string(rate)); }
    void RestoreReceiveSide() override { log.push_back("restore"); }

    SpectrumAnalyser analyser;
};

std::vector<std::int16_t> Ramp(int from, int count) {
    std::vector<std::int16_t> v(static_cast<std::size_t>(count));
    // Values past 32767 wrap round to -32768. Fed and expected ramps wrap alike, so comparisons
    // hold beyond that point.
    std::iota(v.begin(), v.end(), static_cast<std::int16_t>(from));
    return v;
}

struct EngineFixture : ::testing::Test {
    FakeSoundDevice device;
    RecordingHost host;
    SpectrumAnalyser& analyser = host.analyser;
    SoundHistory history;
    // Declared last because it is given the device, the host and the history, which must be built
    // before it and destroyed after it.
    SoundEngine engine{device, host, &history, 11025};
};

TEST_F(EngineFixture, CaptureBlocksFollowTheFixedOrder) {
    history.Create(1, 11025);
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive);
    for (int i = 0; i < 4; ++i) {
        device.Capture(Ramp(i * 512, 512));
    }
    // Drops what Start logged, so the expected list begins with the first block.
    host.log.clear();
    // ServiceDevice returns true while blocks are still waiting, so the empty loop drains them.
    while (engine.ServiceDevice()) {
    }
    // The fourth block completes the frame at 4 * 512 = 2048 samples. "frame ready" stands before
    // that block's "process", so the spectrum gets a block before the modem does.
    const std::vector<std::string> expected = {
        "process 512 mask 3", "transfer capture",   "process 512 mask 3",
        "transfer capture",   "process 512 mask 3", "transfer capture",
        "frame ready",        "process 512 mask 3", "transfer capture"};
    EXPECT_EQ(host.log, expected);
    EXPECT_EQ(history.WriteIndex(), 2048u);
    EXPECT_TRUE(analyser.FrameReady());
}

TEST_F(EngineFixture, ABacklogIsServedInPortionsWithTheWakeUpRearmed) {
    engine.Start();
    for (int i = 0; i < 6; ++i) {
        device.Capture(Ramp(0, 512));
    }
    // Four of the six blocks are taken. The two left over must keep the descriptor readable, or an
    // owner sleeping in poll would not come back for them.
    EXPECT_TRUE(engine.ServiceDevice(4));
    pollfd p{device.WakeFd(), POLLIN, 0};
    // A timeout of 0 only asks for the present state and does not wait.
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_FALSE(engine.ServiceDevice(4));
    EXPECT_EQ(poll(&p, 1, 0), 0);
    EXPECT_EQ(host.seenA.size(), 6u * 512u);
}

TEST_F(EngineFixture, BeforeTheFirstRepaintBlocksAreRecordedNotDecoded) {
    history.Create(1, 11025);
    engine.Start();
    // The history takes the block even though the modem must not see it yet, so this audio is not
    // lost for a later replay.
    host.displayReady = false;
    device.Capture(Ramp(0, 512));
    engine.ServiceDevice();
    EXPECT_TRUE(host.seenA.empty());
    EXPECT_EQ(history.WriteIndex(), 512u);
}

TEST_F(EngineFixture, ShortBlockSkipsTheSpectrumButReachesModemAndHistory) {
    history.Create(1, 11025);
    engine.Start();
    device.Capture(Ramp(0, 300));
    // Hands over the partly filled buffer, here 300 samples of a possible 512.
    device.Flush();
    engine.ServiceDevice();
    EXPECT_EQ(host.log.back(), "transfer capture");
    EXPECT_EQ(host.seenA.size(), 300u);
    EXPECT_EQ(history.WriteIndex(), 300u);
    for (int i = 0; i < 3; ++i) {
        device.Capture(Ramp(0, 512));
    }
    while (engine.ServiceDevice()) {
    }
    EXPECT_FALSE(analyser.FrameReady());  // 1536 samples collected, not 1836
}

// Channel A replays the history from the middle of the stream; it must then
// see the ring's contents followed by every later live sample exactly once,
// while channel B stays live throughout.
TEST_F(EngineFixture, ReplayRejoinsTheLiveStreamWithoutGapOrRepeat) {
    history.Create(2, 11025);  // 22050 samples
    engine.Start();
    int next = 0;
    // Blocks arrive in bursts, so a capture block is often waiting and the
    // replay must yield to it between chunks.
    auto feed = [&](int bursts) {
        // Three blocks are queued before any is served, and each service call takes at most one. A
        // replay therefore has to make headway between waiting live blocks.
        for (int b = 0; b < bursts; ++b) {
            for (int i = 0; i < 3; ++i) {
                device.Capture(Ramp(next, 512));
                next += 512;
            }
            while (engine.ServiceDevice(1)) {
            }
        }
    };
    feed(20);  // 30720 samples: the ring has wrapped
    const std::size_t liveA = host.seenA.size();
    history.StartReplay(0);
    ASSERT_TRUE(history.ReplayPending(0));
    // The ring holds the latest 22050 of the 30720 samples, so its oldest is sample 8670.
    const int replayFrom = next - 22050;
    // Cleared so that a "mask 2" entry can only come from the replay period.
    host.log.clear();
    feed(4);
    // Some live blocks went to channel B only while A was replaying.
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "process 512 mask 2"), host.log.end());
    // Four bursts must be enough for the replay to catch up with the live stream.
    EXPECT_FALSE(history.ReplayPending(0));
    const std::vector<std::int16_t> afterStart(host.seenA.begin() + static_cast<long>(liveA),
                                               host.seenA.end());
    // Channel A gets the 22050 stored samples and the 6144 fed since, 28194 in one unbroken ramp.
    // A gap or a repeat at the join would shift the values after it.
    EXPECT_EQ(afterStart, Ramp(replayFrom, next - replayFrom));
    EXPECT_EQ(host.seenB, Ramp(0, next));
}

TEST_F(EngineFixture, MissingSoundCardIsReportedAndLeavesSoundOff) {
    device.failCapture = true;
    engine.Start();
    EXPECT_EQ(engine.State(), SoundState::Off);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error: Sound card is already in use or does not exist");
    // Asking again is a new attempt by the user and brings a second message, unlike the quiet
    // retries after a card was lost.
    engine.Receive();
    EXPECT_EQ(host.errors.size(), 2u);
    EXPECT_FALSE(host.ptt);
}

TEST_F(EngineFixture, TransmissionRunsFromFourBuffersToTheFinalOne) {
    engine.Start();
    // Four refills happen at the start, so the seventh comes when the third played buffer returns.
    host.finalAfterRefills = 7;
    host.log.clear();
    engine.Transmit();
    EXPECT_EQ(engine.State(), SoundState::Transmit);
    EXPECT_FALSE(device.CaptureOpen());
    EXPECT_TRUE(device.PlaybackOpen());
    EXPECT_EQ(engine.PlaybackWatchdog(), 10);
    // The transmitter is keyed before the first buffer is filled, and the text source is prepared
    // before that.
    const std::vector<std::string> start = {"prepare",  "ptt on",   "refill 0",
                                            "refill 1", "refill 2", "refill 3"};
    EXPECT_EQ(host.log, start);
    // The device plays the buffers in order; each comes back for a refill.
    EXPECT_EQ(device.PlayOut(1024)[0], 100);
    EXPECT_EQ(device.PlayOut(1024)[0], 101);
    // Two buffers came back, which makes 4 + 2 = 6 refills and clears the watchdog.
    engine.ServiceDevice();
    EXPECT_EQ(engine.PlaybackWatchdog(), 0);
    EXPECT_EQ(host.refills, 6);
    device.PlayOut(1024);
    engine.ServiceDevice();  // the seventh refill reports the final buffer
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_FALSE(device.PlaybackOpen());
    EXPECT_TRUE(device.CaptureOpen());
    EXPECT_FALSE(host.ptt);
    // The refill count is already at 7 and only grows, so this second transmission meets no final
    // buffer and lasts until the next Toggle.
    engine.Toggle();
    EXPECT_EQ(engine.State(), SoundState::Transmit);
    engine.Toggle();
    EXPECT_EQ(engine.State(), SoundState::Receive);
}

TEST_F(EngineFixture, WatchdogReopensPlaybackEveryTenTicksWhileNothingReturns) {
    engine.Start();
    engine.Transmit();
    // No buffer is played and the device is not serviced, so nothing resets the count. Nine ticks
    // are one short of the limit.
    for (int tick = 1; tick <= 9; ++tick) {
        engine.OnTimerTick();
    }
    EXPECT_EQ(device.playbackOpens, 1);
    engine.OnTimerTick();
    EXPECT_EQ(device.playbackOpens, 2);
    // Reopening fills all four buffers again: 4 + 4 = 8.
    EXPECT_EQ(host.refills, 8);
    for (int tick = 1; tick <= 10; ++tick) {
        engine.OnTimerTick();
    }
    EXPECT_EQ(device.playbackOpens, 3);
    engine.Receive();
    // Thirty ticks would be enough for three more reopenings if the watchdog still ran while
    // receiving.
    for (int tick = 1; tick <= 30; ++tick) {
        engine.OnTimerTick();
    }
    EXPECT_EQ(device.playbackOpens, 3);
}

TEST_F(EngineFixture, AnOutputThatDoesNotOpenKeysNothingAndReceiveGoesOn) {
    struct Case {
        const char* name;
        std::vector<std::string> outputs;
        const char* says;
    };
    for (const Case& c : {Case{"the device refuses", {"Speakers"}, " (Preferred soundcard): busy."},
                          Case{"no device at all", {}, " (there is no output device): busy."}}) {
        SCOPED_TRACE(c.name);
        // Fresh objects for each case, so logs, counters and errors start empty.
        FakeSoundDevice dev;
        RecordingHost h;
        SoundEngine e{dev, h, nullptr, 11025};
        // With an empty list the message cannot name even the preferred card and says that there
        // is no output device.
        dev.outputs = c.outputs;
        dev.failPlayback = true;
        dev.lastError = "busy";
        e.Start();
        h.log.clear();
        e.Transmit();
        EXPECT_EQ(e.State(), SoundState::Receive);
        EXPECT_TRUE(dev.CaptureOpen());
        EXPECT_EQ(e.PlaybackWatchdog(), 0);
        // The final state alone would miss a transmitter that was keyed briefly and released; the
        // log would show it.
        EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "ptt on"), 0);
        EXPECT_FALSE(h.ptt);
        EXPECT_EQ(h.refills, 0);
        ASSERT_EQ(h.errors.size(), 1u);
        // rfind from position 0 tests for a prefix, so the rest of the message is left open here.
        EXPECT_EQ(h.errors[0].rfind(std::string("Error: ") + kSoundOutputErrorText + c.says, 0), 0u)
            << h.errors[0];
        EXPECT_NE(h.errors[0].find("Nothing was sent"), std::string::npos);
    }
    // The chosen card by name: the message names it.
    device.outputNames = {"alsa_output.pci", "alsa_output.usb"};
    device.outputs = {"Built-in Audio", "USB Audio CODEC"};
    engine.SetDeviceNames("", "alsa_output.usb");
    device.failPlayback = true;
    engine.Start();
    engine.Transmit();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("(USB Audio CODEC)"), std::string::npos) << host.errors[0];
}

TEST_F(EngineFixture, AnOutputLostDuringATransmissionEndsItWithAMessage) {
    engine.Start();
    engine.Transmit();
    ASSERT_EQ(engine.State(), SoundState::Transmit);
    // Set only after playback was opened, so the first failure is the reopening on the tenth tick.
    device.failPlayback = true;  // the watchdog's reopen fails
    for (int tick = 1; tick <= 10; ++tick) {
        engine.OnTimerTick();
    }
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_TRUE(device.CaptureOpen());
    EXPECT_FALSE(host.ptt);
    EXPECT_EQ(engine.PlaybackWatchdog(), 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find(kSoundOutputErrorText), std::string::npos);
    // Twenty ticks would cover two more watchdog periods, so a retry that was still running would
    // add a message.
    for (int tick = 1; tick <= 20; ++tick) {
        engine.OnTimerTick();  // nothing left to retry
    }
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(EngineFixture, ARecordingRestartsFromItsBeginningALiveCardDoesNot) {
    engine.Start();
    EXPECT_FALSE(engine.RestartRecording());
    EXPECT_TRUE(device.CaptureOpen());  // a live card keeps capturing

    device.recording = true;
    device.finished = true;
    // Compared by difference, since Start has already counted one capture start.
    const int starts = device.captureStarts;
    EXPECT_TRUE(engine.RestartRecording());
    EXPECT_EQ(device.rewinds, 1);
    EXPECT_EQ(device.captureStarts, starts + 1);
    EXPECT_EQ(engine.State(), SoundState::Receive);

    engine.SoundOff();
    device.finished = true;
    EXPECT_TRUE(engine.RestartRecording());  // sound off: receive starts with it
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_TRUE(device.CaptureOpen());

    EXPECT_FALSE(engine.RestartRecording());  // still playing
    // Capture is closed while sending, so the recording can be rewound but cannot play yet. The
    // call still reports success and leaves the transmission alone.
    engine.Transmit();
    device.finished = true;
    EXPECT_TRUE(engine.RestartRecording());  // takes effect when receive resumes
    EXPECT_EQ(engine.State(), SoundState::Transmit);
    EXPECT_FALSE(device.CaptureOpen());
}

TEST_F(EngineFixture, TransmitFromSoundOffAndImdModeKeepCaptureAsItWas) {
    engine.SoundOff();
    engine.Transmit();
    // Transmitting from sound off does not open the capture side; the first start comes with
    // Receive.
    EXPECT_EQ(device.captureStarts, 0);
    engine.Receive();
    EXPECT_EQ(device.captureStarts, 1);
    EXPECT_EQ(engine.State(), SoundState::Receive);

    host.imd = true;
    engine.Transmit();
    EXPECT_TRUE(device.CaptureOpen());
    engine.Receive();
    EXPECT_EQ(device.captureStarts, 1);  // not restarted
    // Zero for the whole test: capture was not open in the first transmission and was kept open
    // through the second.
    EXPECT_EQ(device.captureStops, 0);
}

TEST_F(EngineFixture, SampleRateChangeRecreatesHistoryAndRestartsReceive) {
    history.Create(20, 11025);
    engine.SetDevices(0, 1);
    engine.Start();
    history.Append(Ramp(0, 1000));
    history.StartReplay(1);
    // The history must be rebuilt because its length is kept in seconds: 20 * 8000 = 160000
    // samples. Old samples have the wrong rate, so the write position goes back to 0 and the
    // pending replay is dropped.
    engine.ApplySoundCard(8000, kPreferredSoundDevice, 0);
    EXPECT_EQ(engine.SampleRate(), 8000);
    EXPECT_EQ(history.Size(), 160000u);
    EXPECT_EQ(history.WriteIndex(), 0u);
    EXPECT_FALSE(history.ReplayPending(1));
    EXPECT_EQ(device.lastRate, 8000);
    EXPECT_EQ(device.lastInputId, kPreferredSoundDevice);
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_NE(std::find(host.log.begin(), host.log.end(), "rate 8000"), host.log.end());
    // The preferred card is put in front of the device list, so a choice's position is one higher
    // than the device id.
    const std::vector<std::string> outputs = {"Preferred soundcard", "Speakers", "Headphones"};
    EXPECT_EQ(engine.OutputChoices(), outputs);
}

TEST_F(EngineFixture, BlocksFromAnEarlierCaptureRunAreNotRequeued) {
    engine.Start();
    device.Capture(Ramp(0, 512));
    // The test keeps this block back while the run it belongs to ends and a new one begins.
    auto block = device.TakeCaptureBlock();
    ASSERT_TRUE(block);
    engine.SoundOff();
    engine.Receive();
    EXPECT_FALSE(engine.HandleCaptureBlock(*block));
    // The new run still has all 48 buffers.
    for (int i = 0; i < kCaptureBufferCount + 1; ++i) {
        device.Capture(Ramp(0, 512));
    }
    EXPECT_EQ(device.CaptureOverruns(), 512u);
}

TEST_F(EngineFixture, NamedDevicesOpenWhereverTheyAreListedAndNeverAnotherCard) {
    device.inputs = {"Built-in Audio", "USB Audio CODEC"};
    device.inputNames = {"alsa_input.pci", "alsa_input.usb"};
    device.outputNames = {"alsa_output.pci", "alsa_output.usb"};
    // Position 0 is a different, existing card, so following the ids would open the wrong one
    // without any error.
    engine.SetDevices(0, 0);  // stale ids: the names win
    engine.SetDeviceNames("alsa_input.usb", "alsa_output.usb");
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive);
    EXPECT_EQ(device.lastInputId, 1);
    EXPECT_EQ(engine.InputDevice(), 1);
    engine.Transmit();
    EXPECT_EQ(device.lastOutputId, 1);
    engine.SoundOff();

    device.inputs = {"Built-in Audio"};  // the rig's card is not plugged in
    device.inputNames = {"alsa_input.pci"};
    // An unchanged count shows that the engine did not even try to open the remaining card.
    const int starts = device.captureStarts;
    engine.Receive();
    EXPECT_EQ(engine.State(), SoundState::Off);
    EXPECT_EQ(device.captureStarts, starts);
    EXPECT_EQ(host.errors.size(), 1u);
}

TEST_F(EngineFixture, SoundCardDialogChoiceKeepsTheDevicesNames) {
    device.inputNames = {"alsa_input.usb"};
    device.outputNames = {"alsa_output.pci", "alsa_output.usb"};
    // The ids are turned into names at the moment of the choice, so the choice no longer depends
    // on list positions.
    engine.ApplySoundCard(8000, 0, 1);
    EXPECT_EQ(engine.InputDeviceName(), "alsa_input.usb");
    EXPECT_EQ(engine.OutputDeviceName(), "alsa_output.usb");
    // Choosing the preferred card clears the names. Old ones left behind would win over the new
    // ids.
    engine.ApplySoundCard(8000, kPreferredSoundDevice, kPreferredSoundDevice);
    EXPECT_EQ(engine.InputDeviceName(), "");
    EXPECT_EQ(engine.OutputDeviceName(), "");
}

// The card goes away while receiving or while transmitting; it stays away for
// a few ticks, then comes back.
struct HotPlugCase {
    // Also serves as the ending of the test name, so it must be a plain word.
    const char* name;
    bool transmitting;
};

// Adds the parameter to the common fixture without making the other tests parameterised.
class EngineHotPlug : public EngineFixture, public ::testing::WithParamInterface<HotPlugCase> {};

TEST_P(EngineHotPlug, LostCardStopsSoundOnceAndCaptureResumesWhenItIsBack) {
    std::vector<SoundEngine::DeviceEvent> events;
    engine.SetDeviceWatch([&](SoundEngine::DeviceEvent e) { events.push_back(e); });
    engine.Start();
    if (GetParam().transmitting) {
        engine.Transmit();
        ASSERT_TRUE(host.ptt);
    }
    // A tick with the card present must report nothing.
    engine.OnTimerTick();
    EXPECT_TRUE(events.empty());

    device.lost = true;
    // Both directions fail as well, so the engine's retries cannot succeed until the test allows
    // it.
    device.failCapture = true;
    device.failPlayback = true;
    host.log.clear();
    engine.OnTimerTick();
    EXPECT_EQ(engine.State(), SoundState::Off);
    EXPECT_FALSE(host.ptt);
    ASSERT_FALSE(host.log.empty());
    // Checked in the receiving case too: the release is sent first without regard to whether the
    // transmitter was keyed.
    EXPECT_EQ(host.log.front(), "ptt off");  // released before anything else
    EXPECT_FALSE(device.CaptureOpen());
    EXPECT_FALSE(device.PlaybackOpen());
    EXPECT_EQ(engine.PlaybackWatchdog(), 0);
    // The receive side needs restoring only if a transmission was cut off.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "restore"),
              GetParam().transmitting ? 1 : 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Error: Sound card is already in use or does not exist");
    EXPECT_EQ(events, std::vector{SoundEngine::DeviceEvent::Lost});
    EXPECT_TRUE(engine.WaitingForDevice());

    // Each further tick may try the card again, but neither a message nor a state change may come
    // of it.
    for (int i = 0; i < 5; ++i) {
        engine.OnTimerTick();  // still away: tried quietly
    }
    EXPECT_EQ(engine.State(), SoundState::Off);
    EXPECT_EQ(host.errors.size(), 1u);

    device.failCapture = false;
    device.failPlayback = false;
    // A single tick is enough to resume. Both cases end in receive, so a returning card never
    // starts sending by itself.
    engine.OnTimerTick();
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_TRUE(device.CaptureOpen());
    EXPECT_FALSE(host.ptt);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(events,
              (std::vector{SoundEngine::DeviceEvent::Lost, SoundEngine::DeviceEvent::Returned}));
    EXPECT_FALSE(engine.WaitingForDevice());
}

INSTANTIATE_TEST_SUITE_P(, EngineHotPlug,
                         ::testing::Values(HotPlugCase{"Receiving", false},
                                           HotPlugCase{"Transmitting", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineFixture, SoundOffWhileWaitingForTheCardStopsTheWait) {
    engine.Start();
    device.lost = true;
    device.failCapture = true;
    engine.OnTimerTick();
    ASSERT_TRUE(engine.WaitingForDevice());
    engine.SoundOff();
    // The card could be opened again from here on, so only the cancelled wait keeps the sound off
    // at the next tick.
    device.failCapture = false;
    engine.OnTimerTick();
    EXPECT_EQ(engine.State(), SoundState::Off);
}

}  // namespace
}  // namespace varkona
