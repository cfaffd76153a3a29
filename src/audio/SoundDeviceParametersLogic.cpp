/*
 * Writes mixer levels when the controls differ from the copy kept of the last write. ReadBack
 * makes that comparison and hands changes to Apply, which stores the copy; Close goes to Apply
 * without comparing. Slider enabling is worked out separately from the success bits.
 */
#include "audio/SoundDeviceParametersLogic.h"

namespace varkona {

SoundDeviceParametersLogic::Enabled SoundDeviceParametersLogic::SliderStates(bool volumeCtrl,
                                                                             unsigned successBits) {
    Enabled e;
    e.masterOut = volumeCtrl && (successBits & kMixerPlaybackMasterSet) != 0;
    e.waveOut = volumeCtrl && (successBits & kMixerWaveOutputSet) != 0;
    e.masterIn = volumeCtrl && (successBits & kMixerRecordingMasterSet) != 0;
    e.source = volumeCtrl && (successBits & kMixerSourceLineSet) != 0;
    return e;
}

void SoundDeviceParametersLogic::Apply(const MixerLevels& levels) {
    last_ = levels;
    applied_ = true;
    ++applications_;
    // An empty callback is skipped, yet the levels above already count as applied, as do levels
    // for which the callback returns false.
    if (apply_) {
        apply_(levels);
    }
}

bool SoundDeviceParametersLogic::ReadBack(const MixerLevels& controls) {
    // Ticking "Volume control" or choosing another device applies at once
    // too, so the sliders' enabled state follows what the card took.
    if (applied_ && controls.SameLevels(last_) && controls.volumeCtrl == last_.volumeCtrl &&
        controls.mixerDevice == last_.mixerDevice) {
        return false;
    }
    Apply(controls);
    return true;
}

MixerLevels SoundDeviceParametersLogic::Close(const MixerLevels& controls) {
    Apply(controls);
    return controls;
}

}  // namespace varkona
