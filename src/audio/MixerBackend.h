#pragma once

#include <optional>
#include <vector>

namespace varkona {

// What a mixer line carries.
enum class MixerLineKind { WaveOut, LineIn, Microphone, Other };

// A line feeding a destination.
struct MixerSourceLine {
    int id = -1;
    MixerLineKind kind = MixerLineKind::Other;
    int channels = 1;
};

// The playback (speakers) or recording (wave input) destination of a mixer
// with the source lines connected to it, in the mixer's order.
struct MixerDestination {
    int id = -1;
    int channels = 0;
    std::vector<MixerSourceLine> sources;
};

struct MixerVolumeRange {
    long minimum = 0;
    long maximum = 0;
};

// A sound card's mixer as the level settings see it: two destinations with
// their source lines, and per line a volume, a mute and, per destination, a
// source selector. The sound-server and ALSA mixers implement it; what a
// card lacks is reported as absent and then skipped.
class MixerBackend {
public:
    virtual ~MixerBackend() = default;

    // Opens the mixer of the given device (-1: the preferred device); 0 on
    // success, else an error number for the report.
    virtual int Open(int mixerDevice) = 0;
    virtual void Close() = 0;

    virtual std::optional<MixerDestination> Playback() = 0;
    virtual std::optional<MixerDestination> Recording() = 0;

    // The volume control of a line (destination or source); none when the
    // line has no volume.
    virtual std::optional<MixerVolumeRange> VolumeRange(int lineId) = 0;
    // Sets the volume on every channel of the line. False when refused.
    virtual bool SetVolume(int lineId, long value) = 0;
    // False when the line has no mute control or the setting was refused.
    virtual bool SetMute(int lineId, bool mute) = 0;
    // Makes the source line at `position` of the destination the selected
    // one. False when the destination has no selector.
    virtual bool Select(int destinationId, int position) = 0;
};

}  // namespace varkona
