#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/BufferedSoundDevice.h"
#include "audio/devices/PulseServer.h"

struct pa_stream;

namespace varkona {

// The sound card through the sound server (PulseAudio, or PipeWire's
// PulseAudio service): captures from a source and plays to a sink chosen by
// the server's stable name; the server converts to and from the card's own
// rate. Streams never follow another device: when the chosen card goes away
// the stream ends and DeviceLost() says so.
class PulseSoundDevice final : public BufferedSoundDevice {
public:
    PulseSoundDevice();
    ~PulseSoundDevice() override;

    // False when no sound server answers.
    bool Available() { return server_.Connect(); }
    PulseServer& Server() { return server_; }

    // Descriptions, and the sources' and sinks' names with them; device id k
    // is entry k of the lists as they are when a stream opens.
    std::vector<std::string> InputDeviceNames() override;
    std::vector<std::string> OutputDeviceNames() override;
    std::vector<SoundDeviceEntry> InputDevices() override;
    std::vector<SoundDeviceEntry> OutputDevices() override;
    bool DeviceLost() const override { return lost_.load(); }
    std::string LastError() const override { return lastError_; }

    // Names of the source and sink the open streams use (empty when closed).
    std::string CaptureSourceName() const { return captureSource_; }
    std::string PlaybackSinkName() const { return playbackSink_; }

    // The volume of the program's own playback and capture streams (0x10000
    // = 100 %): set now on an open stream and kept for the next one.
    bool SetPlaybackStreamVolume(std::uint32_t volume);
    bool SetCaptureStreamVolume(std::uint32_t volume);

protected:
    bool OnStartCapture(int deviceId, int sampleRate) override;
    void OnStopCapture() override;
    bool OnOpenPlayback(int deviceId, int sampleRate) override;
    void OnClosePlayback() override;

private:
    friend struct PulseStreamCallbacks;
    // The server's name for device id `deviceId` (empty: the default device).
    bool ResolveName(int deviceId, bool input, std::string& name);
    pa_stream* Open(bool input, const std::string& device, int sampleRate);
    void Close(pa_stream*& stream, bool drain);
    void StreamFailed();

    PulseServer server_;
    std::string lastError_;
    pa_stream* capture_ = nullptr;
    pa_stream* playback_ = nullptr;
    std::string captureSource_;
    std::string playbackSink_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> draining_{false};
    std::int64_t playbackVolume_ = -1;  // -1: leave the server's choice
    std::int64_t captureVolume_ = -1;
};

}  // namespace varkona
