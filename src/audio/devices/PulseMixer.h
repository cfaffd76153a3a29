#pragma once

#include <optional>
#include <string>

#include "audio/MixerBackend.h"
#include "audio/devices/PulseServer.h"

namespace varkona {

class PulseSoundDevice;

// The mixer levels on the sound server: the playback master is the sink's
// volume, the wave output the program's own playback stream, the recording
// master the source's volume; the source's ports ("Line In", "Microphone")
// are its source lines, selecting one makes it the active port, and the
// selected line's level is the program's own capture stream volume.
// Other programs' streams are never muted.
class PulseMixer final : public MixerBackend {
public:
    // `device` (may be null: no stream lines) runs the program's streams;
    // empty names mean the server's default source and sink.
    PulseMixer(PulseServer& server, PulseSoundDevice* device, std::string sourceName,
               std::string sinkName);

    int Open(int mixerDevice) override;
    void Close() override {}
    std::optional<MixerDestination> Playback() override;
    std::optional<MixerDestination> Recording() override;
    std::optional<MixerVolumeRange> VolumeRange(int lineId) override;
    bool SetVolume(int lineId, long value) override;
    bool SetMute(int lineId, bool mute) override;
    bool Select(int destinationId, int position) override;

    // Line ids.
    static constexpr int kSinkLine = 0;
    static constexpr int kPlaybackStreamLine = 1;
    static constexpr int kSourceLine = 2;
    static constexpr int kFirstPortLine = 10;

private:
    PulseServer& server_;
    PulseSoundDevice* device_;
    std::string sourceName_;
    std::string sinkName_;
    std::optional<PulseNode> sink_;
    std::optional<PulseNode> source_;
};

}  // namespace varkona
