#pragma once

#include "audio/MixerSettings.h"

namespace varkona {

struct MainSettings;
class SoundEngine;

// The sound card choice in the settings: the ids ("MixerDevice",
// "MixerDeviceOut") and the stable names beside them ("MixerDeviceName",
// "MixerDeviceOutName"). The names win, so a choice survives a reboot and
// another plug order.

// At start, after the engine took the ids: hands it the stored names. A file
// written before names were kept has only ids; the names those ids have now
// are adopted, so the choice follows the card from then on.
void LoadSoundDeviceChoice(MainSettings& settings, SoundEngine& sound);

// After the Sound card dialog (or whenever the engine's choice changed):
// stores the engine's ids and names.
void StoreSoundDeviceChoice(MainSettings& settings, const SoundEngine& sound);

// The eight level settings as the mixer takes them ("WaveVolume" holds the
// recording master, "MasterInVolume" the wave output).
MixerLevels MixerLevelsFromSettings(const MainSettings& settings);

// Closing the "Sound Device Parameters" dialog: stores the eight values
// (the chosen mixer device is also the wave input device, so its name is
// kept beside it) and reloads the engine's devices from the settings, for
// the next time capture starts.
void StoreMixerLevels(MainSettings& settings, SoundEngine& sound, const MixerLevels& levels);

}  // namespace varkona
