/*
 * Runs receive, transmit and sound off as a state machine over one sound device. The device's
 * wake-up leads to ServiceDevice, which sends played buffers to be refilled and capture blocks
 * through spectrum, replay, modem and history. The timer leads to OnTimerTick, which watches for a
 * lost card and for playback that does not start. The operator's receive command, the final buffer
 * and a failed playback restart all return to receive through EndTransmission. After an attempt to
 * start capture, the state is set from whether capture is really open.
 */
#include "audio/SoundEngine.h"

#include <thread>

#include "audio/SoundHistory.h"

namespace varkona {

void SoundEngineHost::Wait(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

namespace {
// Zero means the watchdog is off. Otherwise each tick takes one away, and the tick that finds 1
// restarts playback: from 10, nine ticks count down and the tenth restarts, about 3 s at 300 ms a
// tick.
constexpr int kWatchdogTicks = 10;
}  // namespace

bool SoundEngine::Replaying() const {
    return history_ != nullptr && history_->Replaying();
}

// Connects a history replay to the host and the device.
class SoundEngine::Replayer final : public ReplayTarget {
public:
    Replayer(SoundEngineHost& host, SoundDevice& device) : host_(host), device_(device) {}
    void ProcessReplayChunk(std::span<const std::int16_t> samples, unsigned channelMask) override {
        host_.ProcessBlock(samples, channelMask);
    }
    void AfterReplayChunk() override { host_.AfterReplayChunk(); }
    void ServicePendingEvents() override { host_.ServicePendingEvents(); }
    bool CaptureBlockWaiting() override { return device_.CaptureBlockWaiting(); }

private:
    SoundEngineHost& host_;
    SoundDevice& device_;
};

SoundEngine::SoundEngine(SoundDevice& device, SoundEngineHost& host, SoundHistory* history,
                         int sampleRate)
    : device_(device), host_(host), history_(history), sampleRate_(sampleRate) {}

void SoundEngine::SetDevices(int inputDevice, int outputDevice) {
    inputDevice_ = inputDevice;
    outputDevice_ = outputDevice;
}

void SoundEngine::SetDeviceNames(std::string inputName, std::string outputName) {
    inputName_ = std::move(inputName);
    outputName_ = std::move(outputName);
}

std::optional<int> SoundEngine::ResolveDevice(bool input) {
    const std::string& name = input ? inputName_ : outputName_;
    if (name.empty()) {
        return input ? inputDevice_ : outputDevice_;
    }
    const auto list = input ? device_.InputDevices() : device_.OutputDevices();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

bool SoundEngine::StartCapture() {
    const auto id = ResolveDevice(true);
    if (!id) {
        // Closing capture here matters because the callers judge success by CaptureOpen(), not by
        // this return value.
        device_.StopCapture();
        return false;  // the chosen card is not there; never fall back to another one
    }
    // The id found by name is stored, so InputDevice() follows a card that has moved in the list.
    inputDevice_ = *id;
    return device_.StartCapture(*id, sampleRate_);
}
void SoundEngine::StopCapture() {
    device_.StopCapture();
}
bool SoundEngine::OpenPlayback() {
    const auto id = ResolveDevice(false);
    if (!id) {
        device_.ClosePlayback();
        return false;
    }
    outputDevice_ = *id;
    return device_.OpenPlayback(*id, sampleRate_);
}
std::string SoundEngine::PlaybackFailureText() {
    std::string device;
    if (!outputName_.empty()) {
        device = outputName_;
        // An absent card is not in this list, so its stable name stays as the text shown.
        for (const auto& entry : device_.OutputDevices()) {
            if (entry.name == outputName_) {
                device = entry.description;
            }
        }
    } else if (outputDevice_ >= 0) {
        const auto list = device_.OutputDevices();
        if (static_cast<std::size_t>(outputDevice_) < list.size()) {
            device = list[static_cast<std::size_t>(outputDevice_)].description;
        }
    } else {
        device = kPreferredSoundcardText;
    }
    std::string text = kSoundOutputErrorText;
    if (device_.OutputDevices().empty()) {
        text += " (there is no output device)";
    } else if (!device.empty()) {
        text += " (" + device + ")";
    }
    const std::string reason = device_.LastError();
    if (!reason.empty()) {
        text += ": " + reason;
    }
    text += ".\nNothing was sent. Choose a working output in the Sound card dialog.";
    return text;
}

void SoundEngine::ClosePlayback() {
    device_.ClosePlayback();
}

void SoundEngine::Start() {
    StartCapture();
    state_ = device_.CaptureOpen() ? SoundState::Receive : SoundState::Off;
    // A card missing at start is waited for like one unplugged later.
    waitingForDevice_ = state_ == SoundState::Off;
    if (state_ == SoundState::Off) {
        host_.ShowError(kSoundCardErrorText, "Error");
    }
    host_.Wait(std::chrono::milliseconds(50));
    host_.SetPtt(false);
}

bool SoundEngine::ServiceDevice(int maxCaptureBlocks) {
    if (servicing_) {
        return false;  // a replay is servicing events: never nest blocks
    }
    servicing_ = true;
    // Clearing the wake-up before taking anything keeps the signal of a block that arrives during
    // the loops below; clearing it afterwards could wipe that signal out.
    device_.AcknowledgeWake();
    while (auto played = device_.TakePlayedBuffer()) {
        HandlePlayedBuffer(*played);
    }
    // Played buffers above are handled without a limit, but capture is capped so the event loop
    // gets its turn. The default of 4 blocks is 2048 samples, about 186 ms of audio at 11025 Hz.
    for (int i = 0; i < maxCaptureBlocks; ++i) {
        auto block = device_.TakeCaptureBlock();
        if (!block) {
            break;
        }
        HandleCaptureBlock(*block);
    }
    servicing_ = false;
    if (device_.CaptureBlockWaiting()) {
        device_.RearmWake();  // let the event loop run, then come back for the rest
        return true;
    }
    return false;
}

bool SoundEngine::HandleCaptureBlock(const CaptureBlock& block) {
    const auto samples = block.samples;
    if (samples.size() == static_cast<std::size_t>(kCaptureBlockSamples)) {
        host_.SpectrumInput(samples);
    }
    if (host_.DisplayReady()) {
        unsigned mask = 3;
        if (history_ != nullptr && history_->Exists()) {
            Replayer replayer(host_, device_);
            history_->FeedReplays(replayer);
            // A channel still replaying must not decode live samples ahead of the older ones it
            // has yet to read. With only channel 0 pending the mask goes from 3 to 2, so bit 1
            // alone gets this block.
            if (history_->ReplayPending(0)) {
                mask &= ~1u;
            }
            if (history_->ReplayPending(1)) {
                mask &= ~2u;
            }
        }
        host_.ProcessBlock(samples, mask);
    }
    // Appending comes after the replay step, so FeedReplays above works on a history that does not
    // yet hold this block. It also happens while the display is not ready.
    if (history_ != nullptr) {
        history_->Append(samples);
    }
    host_.TransferDecodedText(TransferEvent::CaptureBlock);
    // The samples are a view into the device's buffer, which may be filled again once it is
    // re-queued, so this has to come last.
    return device_.RequeueCapture(block);
}

void SoundEngine::Refill(int bufferIndex) {
    // On false this buffer is not queued, and draining lets those queued earlier play out. The
    // call can therefore change state_ under the caller.
    if (!host_.RefillPlayback(bufferIndex, device_.PlaybackBuffer(bufferIndex))) {
        EndTransmission(true);
        return;
    }
    device_.QueuePlayback(bufferIndex);
}

void SoundEngine::RefillFirstBuffers() {
    // The state is tested on every round because Refill may end the transmission. Only buffers 0
    // to 3 are started, 4096 samples or about 0.37 s at 11025 Hz; each comes back through
    // HandlePlayedBuffer to be filled again.
    for (int i = 0; i < kCirculatingPlaybackBuffers && state_ == SoundState::Transmit; ++i) {
        Refill(i);
    }
}

void SoundEngine::HandlePlayedBuffer(int bufferIndex) {
    if (state_ != SoundState::Transmit || !device_.PlaybackOpen()) {
        return;  // a late buffer from a playback already closed
    }
    Refill(bufferIndex);
    // A returned buffer shows that the output is running, so the watchdog guards only the time up
    // to the first one after playback opens.
    watchdog_ = 0;
    host_.TransferDecodedText(TransferEvent::PlayedBuffer);
}

void SoundEngine::OnTimerTick() {
    // DeviceGone sets the state to off, so a loss is reported once, and clears the watchdog, so
    // the restart below is skipped in the same tick.
    if (state_ != SoundState::Off && device_.DeviceLost()) {
        DeviceGone();
    } else if (waitingForDevice_ && state_ == SoundState::Off) {
        TryResume();
    }
    if (watchdog_ == 1) {
        ClosePlayback();
        host_.ResetFinalBufferMarker();
        if (!OpenPlayback()) {
            // The output went away for good: unkey and say so rather than
            // transmit nothing until the operator notices.
            EndTransmission(false);
            host_.ShowError(PlaybackFailureText(), "Error");
            return;
        }
        // Armed before refilling, because a final buffer among the first four ends the
        // transmission and clears the countdown; arming it afterwards would leave it running in
        // receive.
        watchdog_ = kWatchdogTicks;
        RefillFirstBuffers();
    }
    if (watchdog_ != 0) {
        --watchdog_;
    }
}

void SoundEngine::DeviceGone() {
    // Remembered now, since state_ is overwritten before the transmit display is tidied up below.
    const bool transmitting = state_ == SoundState::Transmit;
    // The transmitter first: a keyed radio with no audio must not stay keyed.
    host_.SetPtt(false);
    state_ = SoundState::Off;
    StopCapture();
    ClosePlayback();
    watchdog_ = 0;
    if (transmitting) {
        host_.DrawTransmitSeparator();
        host_.InvalidateWaterfall();
        host_.MarkTransmitBoundary();
        host_.RestoreReceiveSide();
    }
    waitingForDevice_ = true;
    if (deviceWatch_) {
        deviceWatch_(DeviceEvent::Lost);
    }
    host_.ShowError(kSoundCardErrorText, "Error");
}

void SoundEngine::TryResume() {
    StartCapture();
    // A failed try changes no state and shows no message, so the next tick simply tries again.
    // Success leads to receive, even if the card was lost while transmitting.
    if (!device_.CaptureOpen()) {
        return;
    }
    state_ = SoundState::Receive;
    waitingForDevice_ = false;
    if (deviceWatch_) {
        deviceWatch_(DeviceEvent::Returned);
    }
}

void SoundEngine::Receive() {
    EndTransmission(false);
}

void SoundEngine::EndTransmission(bool drain) {
    host_.ClearImdHold();
    host_.StopSeekAndScan();
    if (state_ == SoundState::Receive) {
        host_.InvalidateWaterfall();
        return;
    }
    if (state_ == SoundState::Transmit) {
        // The transmitter's own end lets its last samples reach the air; the
        // operator's receive command cuts the signal at once.
        if (drain) {
            ClosePlayback();
        } else {
            device_.AbortPlayback();
        }
        watchdog_ = 0;
        host_.DrawTransmitSeparator();
        host_.InvalidateWaterfall();
        // Transmit leaves capture running during an IMD measurement, so it is started here only
        // when not measuring or when it has closed.
        if (!host_.ImdMeasuring() || !device_.CaptureOpen()) {
            StartCapture();
        }
        host_.MarkTransmitBoundary();
    } else {
        StartCapture();
    }
    state_ = device_.CaptureOpen() ? SoundState::Receive : SoundState::Off;
    if (state_ == SoundState::Receive) {
        waitingForDevice_ = false;
    }
    if (state_ == SoundState::Off) {
        host_.ShowError(kSoundCardErrorText, "Error");
    }
    // Push-to-talk is released only after playback has closed, so drained audio goes out while the
    // radio is still keyed.
    host_.Wait(std::chrono::milliseconds(50));
    host_.SetPtt(false);
    host_.RestoreReceiveSide();
}

void SoundEngine::Transmit() {
    if (state_ == SoundState::Transmit || !host_.TransmitAllowed()) {
        return;
    }
    host_.StopSeekAndScan();
    host_.PrepareTransmission();
    // Kept so that a failed start restores exactly what was stopped: from receive capture starts
    // again, from sound off the state stays off.
    const bool stopCapture = !host_.ImdMeasuring() && state_ == SoundState::Receive;
    if (stopCapture) {
        StopCapture();
    }
    if (!OpenPlayback()) {
        // Nothing could be sent: the radio is never keyed and receive goes on.
        if (stopCapture) {
            StartCapture();
            state_ = device_.CaptureOpen() ? SoundState::Receive : SoundState::Off;
        }
        host_.SetPtt(false);
        host_.RestoreReceiveSide();
        host_.ShowError(PlaybackFailureText(), "Error");
        return;
    }
    // The state must be transmit before RefillFirstBuffers, whose loop does nothing otherwise.
    // Keying and the wait come before the first buffer is queued, so the radio has time to switch
    // over before audio begins.
    state_ = SoundState::Transmit;
    host_.MarkTransmitBoundary();
    host_.SetPtt(true);
    host_.Wait(std::chrono::milliseconds(55));
    watchdog_ = kWatchdogTicks;
    RefillFirstBuffers();
    host_.RecalcLayout();
    host_.InvalidateWaterfall();
}

void SoundEngine::SoundOff() {
    state_ = SoundState::Off;
    // Without this, the next timer tick would start capture again after the operator switched
    // sound off.
    waitingForDevice_ = false;
    StopCapture();
    device_.AbortPlayback();
    watchdog_ = 0;
    host_.Wait(std::chrono::milliseconds(50));
    host_.SetPtt(false);
}

void SoundEngine::Toggle() {
    if (state_ == SoundState::Receive) {
        Transmit();
    } else if (state_ == SoundState::Transmit) {
        Receive();
    }
}

bool SoundEngine::RestartRecording() {
    if (!device_.CaptureFinished()) {
        return false;  // a live card, or a recording still playing: left alone
    }
    const bool running = device_.CaptureOpen();
    // The device requires capture to be stopped before it is rewound.
    if (running) {
        StopCapture();
    }
    const bool rewound = device_.RewindCapture();
    if (state_ == SoundState::Off && rewound) {
        Receive();
    } else if (running) {
        StartCapture();
        if (state_ == SoundState::Receive && !device_.CaptureOpen()) {
            state_ = SoundState::Off;
            host_.ShowError(kSoundCardErrorText, "Error");
        }
    }
    return rewound;
}

void SoundEngine::ApplySoundCard(int sampleRate, int inputDevice, int outputDevice) {
    // Sound has to be off first: in receive, the Receive() call at the end would return early and
    // never open the new device or rate.
    SoundOff();
    auto nameOf = [](const std::vector<SoundDeviceEntry>& list, int id) {
        // The preferred device, id -1, gives an empty name, which makes ResolveDevice use the id
        // instead.
        return id >= 0 && static_cast<std::size_t>(id) < list.size()
                   ? list[static_cast<std::size_t>(id)].name
                   : std::string();
    };
    inputName_ = nameOf(device_.InputDevices(), inputDevice);
    outputName_ = nameOf(device_.OutputDevices(), outputDevice);
    sampleRate_ = sampleRate;
    inputDevice_ = inputDevice;
    outputDevice_ = outputDevice;
    host_.SampleRateChanged(sampleRate);
    if (history_ != nullptr) {
        history_->ChangeSampleRate(sampleRate);
    }
    Receive();
}

std::vector<std::string> SoundEngine::InputChoices() {
    std::vector<std::string> names = device_.InputDeviceNames();
    // The extra entry shifts positions by one against device ids: position 0 stands for id -1 and
    // position 3 for id 2.
    names.insert(names.begin(), kPreferredSoundcardText);
    return names;
}

std::vector<std::string> SoundEngine::OutputChoices() {
    std::vector<std::string> names = device_.OutputDeviceNames();
    names.insert(names.begin(), kPreferredSoundcardText);
    return names;
}

}  // namespace varkona
