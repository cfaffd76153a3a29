#include "app/SoundDeviceSettings.h"

#include <string>
#include <vector>

#include "app/MainSettings.h"
#include "audio/SoundEngine.h"

namespace varkona {

namespace {

std::string NameAt(const std::vector<SoundDeviceEntry>& list, int id) {
    return id >= 0 && static_cast<std::size_t>(id) < list.size()
               ? list[static_cast<std::size_t>(id)].name
               : std::string();
}

}  // namespace

void LoadSoundDeviceChoice(MainSettings& settings, SoundEngine& sound) {
    std::string input = settings.mixerDeviceName.Get();
    std::string output = settings.mixerDeviceOutName.Get();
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

}  // namespace varkona
