#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "audio/BufferedSoundDevice.h"
#include "audio/devices/RateConverter.h"

namespace varkona {

// The sound card through PortAudio (ALSA, PulseAudio/PipeWire through ALSA,
// JACK). Streams are 16-bit mono. When a device refuses the program's sample
// rate it is opened at a rate it accepts and the audio is converted, so the
// rest of the program always sees its own rate.
// A device's name without the ALSA card number, which changes with the order
// the cards were found in: "USB Audio CODEC: - (hw:2,0)" becomes
// "USB Audio CODEC: - (hw:*,0)".
std::string StableDeviceName(const std::string& name);

class PortAudioDevice final : public BufferedSoundDevice {
public:
    struct Options {
        // Open the devices at this rate and convert (0: the program's rate
        // when the device accepts it). For tests and for awkward hardware.
        int deviceRate = 0;
    };

    PortAudioDevice();
    explicit PortAudioDevice(Options options);
    ~PortAudioDevice() override;

    // False when the audio library could not start at all.
    bool Available() const { return initialised_; }

    std::vector<std::string> InputDeviceNames() override;
    std::vector<std::string> OutputDeviceNames() override;
    // Named by StableDeviceName, so a choice survives another plug order.
    std::vector<SoundDeviceEntry> InputDevices() override;
    std::vector<SoundDeviceEntry> OutputDevices() override;
    std::string LastError() const override { return lastError_; }
    // An open stream whose callbacks stopped (the card went away).
    bool DeviceLost() const override;

    // The rates the open streams actually run at (0 when closed).
    int CaptureDeviceRate() const { return captureRate_; }
    int PlaybackDeviceRate() const { return playbackRate_; }

protected:
    bool OnStartCapture(int deviceId, int sampleRate) override;
    void OnStopCapture() override;
    bool OnOpenPlayback(int deviceId, int sampleRate) override;
    void OnClosePlayback() override;
    void OnAbortPlayback() override;

private:
    friend struct PortAudioCallbacks;
    void OnCaptured(const std::int16_t* samples, std::size_t count);
    void FillPlayback(std::int16_t* out, std::size_t count);

    int ResolveDevice(int deviceId, bool input);
    int ChooseRate(int paDevice, bool input, int sampleRate);
    void* OpenStream(int paDevice, bool input, int rate, unsigned long framesPerBuffer);
    // Opens and starts a stream at the device `rate`; null (with lastError_) on failure.
    void* StartStream(int paDevice, bool input, int rate, int sampleRate, std::size_t blockFrames);

    Options options_;
    bool initialised_ = false;
    std::string lastError_;
    void* captureStream_ = nullptr;   // PaStream*
    void* playbackStream_ = nullptr;  // PaStream*
    int captureRate_ = 0;
    int playbackRate_ = 0;
    RateConverter captureConverter_;
    RateConverter playbackConverter_;
    // Converted playback samples not yet handed to the device.
    std::array<std::int16_t, 16384> playbackFifo_{};
    std::size_t fifoStart_ = 0;
    std::size_t fifoCount_ = 0;
};

}  // namespace varkona
