/*
 * Lists the sound inputs and outputs of whichever sound system MakeSoundDevice picks. RunDevices
 * deals with the arguments first, then checks that the system started and that it has a device at
 * all, and only then prints both lists through PrintList. Lists go to standard output and problems
 * to standard error, with exit code 2 for bad usage and 1 when there is nothing to list.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/SoundEngine.h"
#include "audio/devices/PortAudioDevice.h"
#include "audio/devices/PulseSoundDevice.h"
#include "audio/devices/SoundSystem.h"
#include "cli/CliCommand.h"

namespace varkona::cli {

namespace {

// One device a line: the id, the description and, where it differs, the
// stable name that `listen --device` and the settings use.
void PrintList(const char* title, const std::vector<SoundDeviceEntry>& devices) {
    std::printf("%s:\n", title);
    if (devices.empty()) {
        std::printf("  (none)\n");
        return;
    }
    // Id -1 is what the settings store for the system's preferred device.
    std::printf("  -1  %s\n", kPreferredSoundcardText);
    // The id printed is the position in the list, so it holds only as long as the set and order of
    // devices stay the same. The bracketed name is left out where it would repeat the description.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (devices[i].name == devices[i].description) {
            std::printf("  %2zu  %s\n", i, devices[i].description.c_str());
        } else {
            std::printf("  %2zu  %s  [%s]\n", i, devices[i].description.c_str(),
                        devices[i].name.c_str());
        }
    }
}

int RunDevices(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: varkona-cli devices\n\n"
                "Lists the sound input and output devices, one per line: the id the\n"
                "\"Sound card\" dialog stores (-1 is the system's preferred device), the\n"
                "description and, in brackets, the device's stable name. With a sound\n"
                "server (PulseAudio, or PipeWire's PulseAudio service) these are the\n"
                "server's sources and sinks, else the ALSA and JACK devices.\n"
                "Exits with status 1 when no sound device is found.\n");
            return 0;
        }
        std::fprintf(stderr, "varkona-cli devices: unexpected argument '%s'\n", argv[i]);
        return 2;
    }
    const auto device = MakeSoundDevice();
    // Only the PortAudio device is asked whether it started; for another kind the cast gives null
    // and the check is passed over.
    if (auto* pa = dynamic_cast<PortAudioDevice*>(device.get());
        pa != nullptr && !pa->Available()) {
        std::fprintf(stderr, "varkona-cli devices: the sound system could not be started\n");
        return 1;
    }
    const auto inputs = device->InputDevices();
    const auto outputs = device->OutputDevices();
    // One empty list is no failure: a machine with outputs only shows "(none)" under the inputs
    // and exits with 0.
    if (inputs.empty() && outputs.empty()) {
        std::fprintf(stderr,
                     "No sound device found. Check that a sound card is connected, that a "
                     "sound server (PipeWire or PulseAudio) is running, and that you may use "
                     "audio devices (group \"audio\").\n");
        return 1;
    }
    PrintList("Input devices", inputs);
    PrintList("Output devices", outputs);
    return 0;
}

const CliCommandRegistrar kRegistrar({"devices", "list the sound input and output devices",
                                      &RunDevices});

}  // namespace

}  // namespace varkona::cli
