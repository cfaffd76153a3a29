#pragma once

#include <string>
#include <vector>

namespace varkona {

// One simple-mixer element of an ALSA card ("Master", "PCM", "Capture",
// "Mic", "Line", "Capture Source"), with what it can do.
struct AlsaMixerElement {
    std::string name;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    bool captureVolume = false;
    bool captureSwitch = false;
    long playbackMin = 0;
    long playbackMax = 0;
    long captureMin = 0;
    long captureMax = 0;
    int channels = 2;
    // A source selector ("Capture Source", "Input Source"): its items.
    std::vector<std::string> captureItems;
};

// The ALSA simple-mixer operations the level settings use. The real one
// talks to a card through alsa-lib; tests give the controls a card has.
class AlsaMixerControls {
public:
    virtual ~AlsaMixerControls() = default;
    // Opens the mixer of a card ("default", "hw:1", "pulse"); false when absent.
    virtual bool Open(const std::string& card) = 0;
    virtual void Close() = 0;
    virtual std::vector<AlsaMixerElement> Elements() = 0;
    // Volumes and switches on all channels; false when refused or absent.
    virtual bool SetPlaybackVolume(const std::string& element, long value) = 0;
    virtual bool SetCaptureVolume(const std::string& element, long value) = 0;
    virtual bool SetPlaybackSwitch(const std::string& element, bool on) = 0;
    virtual bool SetCaptureSwitch(const std::string& element, bool on) = 0;
    virtual bool SetCaptureItem(const std::string& element, int item) = 0;
};

}  // namespace varkona
