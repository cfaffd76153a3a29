#pragma once

#include <filesystem>

#include "audio/MixerBackend.h"

namespace varkona {

inline constexpr int kMixerLevelMax = 255;
inline constexpr int kMixerSourceLineIn = 0;
inline constexpr int kMixerSourceMicrophone = 1;

// Mixer success bits: which of the four levels the card took.
inline constexpr unsigned kMixerPlaybackMasterSet = 1u << 0;
inline constexpr unsigned kMixerWaveOutputSet = 1u << 1;
inline constexpr unsigned kMixerRecordingMasterSet = 1u << 2;
inline constexpr unsigned kMixerSourceLineSet = 1u << 3;
inline constexpr unsigned kMixerAllSet = 0xFu;

// The eight values the level settings apply, levels 0..255.
struct MixerLevels {
    int sourceVolume = 127;     // the selected recording source line
    int masterOutVolume = 127;  // playback master
    int masterInVolume = 127;   // recording master (setting "WaveVolume")
    int waveVolume = 127;       // the wave-output line (setting "MasterInVolume")
    int source = kMixerSourceMicrophone;
    bool selectSource = true;  // mute the unwanted lines and select the source
    bool volumeCtrl = false;   // the program drives the mixer
    int mixerDevice = -1;

    bool SameLevels(const MixerLevels& o) const {
        return sourceVolume == o.sourceVolume && masterOutVolume == o.masterOutVolume &&
               masterInVolume == o.masterInVolume && waveVolume == o.waveVolume &&
               source == o.source;
    }
};

// Sets the card's mixer from the levels: the two masters, the wave-output
// line, the chosen recording source (line input or microphone) with its
// level, and, with selectSource, unmutes what is wanted, mutes the other
// lines and selects the source. What the card lacks or refuses is skipped;
// the success bits (MixerSuccessBits) say what was set. With volumeCtrl off
// the mixer is not touched, every bit is set and the result is false.
// `report`, when not empty, is replaced by a report of the run.
// False also when the mixer could not be opened.
bool ApplyMixerSettings(const MixerLevels& levels, MixerBackend& mixer,
                        const std::filesystem::path& report = {});

// The bits of the last ApplyMixerSettings (all set before the first).
unsigned MixerSuccessBits();

// A level 0..255 as a control value: minimum at 0, maximum at 255, in
// proportion between (the product taken before the division, so narrow
// ranges such as 0..16 keep every step).
long MixerControlValue(int level, const MixerVolumeRange& range);

}  // namespace varkona
