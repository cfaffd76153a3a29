#pragma once

#include <functional>

#include "audio/MixerSettings.h"

namespace varkona {

// What the "Sound Device Parameters" dialog does, without the widgets: the
// slider positions (maximum at the top), which sliders are enabled, the
// read-back every 250 ms and on clicks that applies changed values at once,
// and the final apply on closing.
class SoundDeviceParametersLogic {
public:
    // Sets the mixer (ApplyMixerSettings on the card's mixer); returns its result.
    using ApplyFn = std::function<bool(const MixerLevels&)>;

    explicit SoundDeviceParametersLogic(ApplyFn apply) : apply_(std::move(apply)) {}

    static constexpr int kReadBackMs = 250;

    // A slider shows 255 - level; the level read back is 255 - position.
    static int SliderPosition(int level) { return kMixerLevelMax - level; }
    static int LevelFromSlider(int position) { return kMixerLevelMax - position; }

    struct Enabled {
        bool masterOut = false;
        bool waveOut = false;
        bool masterIn = false;
        bool source = false;
    };
    // A slider is enabled while "Volume control" is ticked and its level
    // was set on the card.
    static Enabled SliderStates(bool volumeCtrl, unsigned successBits);

    // The controls read back: applies when a level, the source, the check
    // box or the device differs from what was applied last (the first read
    // always applies). Returns whether it applied.
    bool ReadBack(const MixerLevels& controls);
    // However the dialog closes: applies once more and returns the values
    // to store in the settings.
    MixerLevels Close(const MixerLevels& controls);

    int Applications() const { return applications_; }

private:
    void Apply(const MixerLevels& levels);

    ApplyFn apply_;
    MixerLevels last_;
    bool applied_ = false;
    int applications_ = 0;
};

}  // namespace varkona
