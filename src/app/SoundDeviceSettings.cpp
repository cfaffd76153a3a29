/*
 * Carries the sound card choice and the mixer levels between the saved settings and the sound
 * engine. At start the stored names go to the engine, filled in from the ids where they are
 * missing; later the engine's own choice is copied back. The mixer levels are read and written
 * through the same crossed pair of volume settings.
 */
#include "app/SoundDeviceSettings.h"

#include <string>
#include <vector>

#include "app/MainSettings.h"
#include "audio/SoundEngine.h"

namespace varkona {

namespace {

// A negative id or one past the end of the list gives an empty name.
std::string NameAt(const std::vector<SoundDeviceEntry>& list, int id) {
    return id >= 0 && static_cast<std::size_t>(id) < list.size()
               ? list[static_cast<std::size_t>(id)].name
               : std::string();
}

}  // namespace

void LoadSoundDeviceChoice(MainSettings& settings, SoundEngine& sound) {
    std::string input = settings.mixerDeviceName.Get();
    std::string output = settings.mixerDeviceOutName.Get();
    // Runs only while no name is stored. An id past the list stores an empty name again, so the
    // next start tries once more.
    if (input.empty() && sound.InputDevice() >= 0) {
        input = NameAt(sound.Device().InputDevices(), sound.InputDevice());
        settings.mixerDeviceName = input;
    }
    if (output.empty() && sound.OutputDevice() >= 0) {
        output = NameAt(sound.Device().OutputDevices(), sound.OutputDevice());
        settings.mixerDeviceOutName = output;
    }
    sound.SetDeviceNames(std::move(input), std::move(output));
}

void StoreSoundDeviceChoice(MainSettings& settings, const SoundEngine& sound) {
    settings.mixerDevice = sound.InputDevice();
    settings.mixerDeviceOut = sound.OutputDevice();
    settings.mixerDeviceName = sound.InputDeviceName();
    settings.mixerDeviceOutName = sound.OutputDeviceName();
}

MixerLevels MixerLevelsFromSettings(const MainSettings& s) {
    MixerLevels l;
    l.sourceVolume = s.sourceVolume.Get();
    l.masterOutVolume = s.masterOutVolume.Get();
    // StoreMixerLevels() crosses this pair back; changing one side alone would swap the two
    // volumes on a round trip.
    l.masterInVolume = s.waveVolume.Get();
    l.waveVolume = s.masterInVolume.Get();
    l.source = s.source.Get();
    l.selectSource = s.selectSource;
    l.volumeCtrl = s.volumeCtrl;
    l.mixerDevice = s.mixerDevice.Get();
    return l;
}

void StoreMixerLevels(MainSettings& s, SoundEngine& sound, const MixerLevels& l) {
    s.sourceVolume = l.sourceVolume;
    s.masterOutVolume = l.masterOutVolume;
    s.waveVolume = l.masterInVolume;
    s.masterInVolume = l.waveVolume;
    s.source = l.source;
    s.selectSource = l.selectSource;
    s.volumeCtrl = l.volumeCtrl;
    // Compared before the id is overwritten. An unchanged id keeps its stored name, even when that
    // card is not in the list now.
    if (l.mixerDevice != s.mixerDevice.Get()) {
        s.mixerDevice = l.mixerDevice;
        s.mixerDeviceName = NameAt(sound.Device().InputDevices(), l.mixerDevice);
    }
    sound.SetDevices(s.mixerDevice, s.mixerDeviceOut);
    sound.SetDeviceNames(s.mixerDeviceName.Get(), s.mixerDeviceOutName.Get());
}

}  // namespace varkona
