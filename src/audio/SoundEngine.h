#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"
#include "audio/SoundEngineHost.h"
#include "base/SoundState.h"

namespace varkona {

class SoundHistory;

inline constexpr const char* kSoundCardErrorText = "Sound card is already in use or does not exist";
// A transmission that cannot start or go on because the output does not open.
inline constexpr const char* kSoundOutputErrorText = "The sound output could not be opened";
inline constexpr const char* kPreferredSoundcardText = "Preferred soundcard";
inline constexpr int kMinSampleRate = 7000;
inline constexpr int kMaxSampleRate = 12000;
inline constexpr int kDefaultSampleRate = 11025;

// Moves audio between the sound device and the rest of the program on the
// owning thread: every capture block goes, in order, to the spectrum frame,
// pending history replays, the modem (channels still replaying skip it), the
// history and the text hand-off before its buffer is re-queued; every played
// buffer is refilled by the transmitter. Also switches between sound off,
// receive and transmit, and restarts playback when the output never starts.
class SoundEngine {
public:
    // The device, host and history must outlive the engine; the history may
    // be null.
    SoundEngine(SoundDevice& device, SoundEngineHost& host, SoundHistory* history,
                int sampleRate = kDefaultSampleRate);

    int SampleRate() const { return sampleRate_; }
    SoundState State() const { return state_; }
    int InputDevice() const { return inputDevice_; }
    int OutputDevice() const { return outputDevice_; }
    void SetDevices(int inputDevice, int outputDevice);
    // Stable names of the chosen devices (empty: use the ids). A name, when
    // set, wins over the id: capture and playback open the device of that
    // name wherever it now is in the list, and fail while it is absent.
    void SetDeviceNames(std::string inputName, std::string outputName);
    const std::string& InputDeviceName() const { return inputName_; }
    const std::string& OutputDeviceName() const { return outputName_; }

    // What happened to the chosen sound card, for the window: lost (capture
    // and transmit stopped, push-to-talk released, the sound card message
    // shown) or back (capture resumed by itself).
    enum class DeviceEvent { Lost, Returned };
    void SetDeviceWatch(std::function<void(DeviceEvent)> watch) { deviceWatch_ = std::move(watch); }
    // True while the engine waits for a lost card to come back.
    bool WaitingForDevice() const { return waitingForDevice_; }
    int PlaybackWatchdog() const { return watchdog_; }
    // True while a history chunk is being decoded.
    bool Replaying() const;
    SoundDevice& Device() { return device_; }

    // When the main window is created: starts capture, or reports the sound
    // card error and stays off; then switches push-to-talk off.
    void Start();

    // Handles what the device has waiting: every played buffer, then up to
    // maxCaptureBlocks capture blocks, one at a time. Call when WakeFd()
    // becomes readable. Returns true when more capture blocks still wait (the
    // wake-up is then re-armed).
    bool ServiceDevice(int maxCaptureBlocks = 4);

    // One capture block through the receive path. Returns whether its buffer
    // was re-queued.
    bool HandleCaptureBlock(const CaptureBlock& block);
    // One played buffer through the transmit path.
    void HandlePlayedBuffer(int bufferIndex);

    // The 300 ms main-timer step: the playback watchdog; notices a card that
    // went away and, while waiting for it, resumes capture when it is back.
    void OnTimerTick();

    // The "&RX", "&TX", "SB o&ff" and transmit/receive toggle commands.
    // A transmission whose output does not open (at the start, or when the
    // watchdog opens it again) keys nothing, stays in (or returns to)
    // receive and reports kSoundOutputErrorText with the device and reason.
    void Receive();
    void Transmit();
    void SoundOff();
    void Toggle();

    // A recording that ended is captured again from its beginning: in
    // receive (or with sound off) capture starts over at once; while
    // transmitting, receive resumes from the beginning. False, changing
    // nothing, for a live source or a recording still playing.
    bool RestartRecording();

    // The Sound card dialog's OK: sound off, new rate and devices, modem
    // re-initialised, history recreated empty, then receive. The devices'
    // names are taken from the lists as they are now.
    void ApplySoundCard(int sampleRate, int inputDevice, int outputDevice);

    // "Preferred soundcard" followed by the device names, for the dialog.
    std::vector<std::string> InputChoices();
    std::vector<std::string> OutputChoices();

private:
    class Replayer;
    // Leaves transmit (or sound off) for receive; `drain` lets the queued
    // audio play out.
    void EndTransmission(bool drain);
    bool StartCapture();
    void StopCapture();
    bool OpenPlayback();
    // Why the output did not open, for the operator: the device, the
    // device's own reason, what to do.
    std::string PlaybackFailureText();
    void ClosePlayback();
    void Refill(int bufferIndex);
    // Current id of the named device, its id when unnamed; nullopt when the
    // named device is absent.
    std::optional<int> ResolveDevice(bool input);
    void DeviceGone();
    void TryResume();
    void RefillFirstBuffers();

    SoundDevice& device_;
    SoundEngineHost& host_;
    SoundHistory* history_;
    int sampleRate_;
    int inputDevice_ = kPreferredSoundDevice;
    int outputDevice_ = kPreferredSoundDevice;
    std::string inputName_;
    std::string outputName_;
    std::function<void(DeviceEvent)> deviceWatch_;
    bool waitingForDevice_ = false;
    SoundState state_ = SoundState::Off;
    int watchdog_ = 0;
    bool servicing_ = false;
};

}  // namespace varkona
