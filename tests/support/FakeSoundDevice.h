#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/BufferedSoundDevice.h"

namespace varkona::test {

// A device whose "hardware" is driven by the test: Capture() delivers
// samples as a sound card would, PlayOut() consumes queued playback.
class FakeSoundDevice : public BufferedSoundDevice {
public:
    bool failCapture = false;
    bool failPlayback = false;
    int captureStarts = 0;
    int captureStops = 0;
    int playbackOpens = 0;
    int playbackCloses = 0;
    int playbackAborts = 0;
    int lastRate = 0;
    int lastInputId = -2;
    int lastOutputId = -2;
    std::vector<std::string> inputs{"Line In"};
    std::vector<std::string> outputs{"Speakers", "Headphones"};
    // Stable names beside the descriptions above (empty: the descriptions).
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    bool lost = false;  // the card went away under an open stream
    // A recording instead of a card: `finished` once its end is reached;
    // it can be rewound (counted in `rewinds`).
    bool recording = false;
    bool finished = false;
    int rewinds = 0;
    std::string lastError;

    void Capture(const std::vector<std::int16_t>& s) { PushCaptureSamples(s.data(), s.size()); }
    void Flush() { FlushCapture(); }
    std::vector<std::int16_t> PlayOut(std::size_t n) {
        std::vector<std::int16_t> out(n);
        PullPlaybackSamples(out.data(), n);
        return out;
    }

    std::vector<std::string> InputDeviceNames() override { return inputs; }
    std::vector<std::string> OutputDeviceNames() override { return outputs; }
    std::vector<SoundDeviceEntry> InputDevices() override { return Named(inputs, inputNames); }
    std::vector<SoundDeviceEntry> OutputDevices() override { return Named(outputs, outputNames); }
    bool DeviceLost() const override { return lost; }
    bool CaptureFinished() const override { return finished; }
    bool RewindCapture() override {
        if (!recording || CaptureOpen()) {
            return false;
        }
        ++rewinds;
        finished = false;
        return true;
    }
    std::string LastError() const override { return lastError; }

protected:
    static std::vector<SoundDeviceEntry> Named(const std::vector<std::string>& descriptions,
                                               const std::vector<std::string>& names) {
        std::vector<SoundDeviceEntry> out;
        for (std::size_t i = 0; i < descriptions.size(); ++i) {
            out.push_back({i < names.size() ? names[i] : descriptions[i], descriptions[i]});
        }
        return out;
    }
    bool OnStartCapture(int id, int rate) override {
        lost = false;
        ++captureStarts;
        lastInputId = id;
        lastRate = rate;
        return !failCapture;
    }
    void OnStopCapture() override { ++captureStops; }
    bool OnOpenPlayback(int id, int rate) override {
        lost = false;
        ++playbackOpens;
        lastOutputId = id;
        lastRate = rate;
        return !failPlayback;
    }
    void OnClosePlayback() override { ++playbackCloses; }
    void OnAbortPlayback() override { ++playbackAborts; }
};

// A capture device fed by hand, with one input "hand"; playback fails unless
// `playback` (then it opens and is never played out).
inline std::unique_ptr<FakeSoundDevice> HandDevice(bool playback = false) {
    auto device = std::make_unique<FakeSoundDevice>();
    device->inputs = {"hand"};
    device->outputs = playback ? std::vector<std::string>{"hand"} : std::vector<std::string>{};
    device->failPlayback = !playback;
    return device;
}

}  // namespace varkona::test
