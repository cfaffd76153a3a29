#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/SoundEngine.h"
#include "audio/devices/PortAudioDevice.h"
#include "cli/CliCommand.h"

namespace varkona::cli {

namespace {

void PrintList(const char* title, const std::vector<std::string>& names) {
    std::printf("%s:\n", title);
    if (names.empty()) {
        std::printf("  (none)\n");
        return;
    }
    // Id -1 is what the settings store for the system's preferred device.
    std::printf("  -1  %s\n", kPreferredSoundcardText);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::printf("  %2zu  %s\n", i, names[i].c_str());
    }
}

int RunDevices(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: varkona-cli devices\n\n"
                "Lists the sound input and output devices, one per line, with the ids\n"
                "the \"Sound card\" dialog stores (-1 is the system's preferred device).\n"
                "Exits with status 1 when no sound device is found.\n");
            return 0;
        }
        std::fprintf(stderr, "varkona-cli devices: unexpected argument '%s'\n", argv[i]);
        return 2;
    }
    PortAudioDevice device;
    if (!device.Available()) {
        std::fprintf(stderr, "varkona-cli devices: the sound system could not be started\n");
        return 1;
    }
    const auto inputs = device.InputDeviceNames();
    const auto outputs = device.OutputDeviceNames();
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
