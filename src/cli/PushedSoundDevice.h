#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/BufferedSoundDevice.h"

namespace varkona::cli {

// A capture device the caller feeds by hand, for decoding a recording
// through the main frame at whatever speed the frame takes it. It has no
// playback device.
class PushedSoundDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {"recording"}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }

    // Hands samples over as captured audio, full blocks at once.
    void Push(std::span<const std::int16_t> samples) {
        PushCaptureSamples(samples.data(), samples.size());
    }
    // Hands over a last, partly filled block.
    void End() { FlushCapture(); }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

}  // namespace varkona::cli
