#pragma once

#include <string>
#include <vector>

#include "audio/AlsaMixerControls.h"
#include "audio/MixerBackend.h"

namespace varkona {

// The mixer levels on an ALSA card's simple mixer, for machines without a
// sound server: the playback master is "Master" (or, on cards without one,
// "Speaker", "Headphone" or "PCM"), the wave output "PCM", the recording
// master "Capture"; the recording source lines are the elements that can
// capture ("Line", "Mic", ...), muted and unmuted by their capture switch
// and selected through the card's source selector where it has one. On the
// playback side only the monitor paths of inputs (elements that can also
// capture, such as "Mic" and "Line") count as other lines, so muting them
// never silences the card's outputs.
class AlsaMixer final : public MixerBackend {
public:
    AlsaMixer(AlsaMixerControls& controls, std::string card);

    int Open(int mixerDevice) override;
    void Close() override;
    std::optional<MixerDestination> Playback() override;
    std::optional<MixerDestination> Recording() override;
    std::optional<MixerVolumeRange> VolumeRange(int lineId) override;
    bool SetVolume(int lineId, long value) override;
    bool SetMute(int lineId, bool mute) override;
    bool Select(int destinationId, int position) override;

private:
    // Line ids: the two destinations, then elements by side and position.
    static constexpr int kPlaybackDestination = 0;
    static constexpr int kRecordingDestination = 1;
    static constexpr int kPlaybackLine = 100;
    static constexpr int kCaptureLine = 200;

    const AlsaMixerElement* ElementOf(int lineId, bool& capture) const;
    int IndexOf(const std::string& name) const;

    AlsaMixerControls& controls_;
    std::string card_;
    std::vector<AlsaMixerElement> elements_;
    int master_ = -1;         // playback master element
    int captureMaster_ = -1;  // "Capture"
    int selector_ = -1;       // capture source selector
    std::vector<int> captureSources_;
};

}  // namespace varkona
