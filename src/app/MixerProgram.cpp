#include "app/MixerProgram.h"

namespace varkona {

std::optional<ProgramCommand> ChooseMixerProgram(
    bool recording, const std::function<bool(std::string_view program)>& installed,
    const std::string& alsaCard) {
    // pavucontrol's tabs: 3 output devices, 4 input devices.
    for (const char* volume : {"pavucontrol", "pavucontrol-qt"}) {
        if (installed(volume)) {
            return ProgramCommand{volume, {recording ? "--tab=4" : "--tab=3"}};
        }
    }
    if (!installed("alsamixer")) {
        return std::nullopt;
    }
    std::vector<std::string> mixer = {"alsamixer"};
    if (!alsaCard.empty() && alsaCard != "default") {
        mixer.insert(mixer.end(), {"-D", alsaCard});
    }
    mixer.push_back(recording ? "--view=capture" : "--view=playback");
    for (const char* terminal : {"x-terminal-emulator", "xterm", "konsole", "gnome-terminal"}) {
        if (!installed(terminal)) {
            continue;
        }
        ProgramCommand c{terminal, {}};
        // gnome-terminal takes the command after "--"; the others after "-e".
        c.arguments.push_back(std::string_view(terminal) == "gnome-terminal" ? "--" : "-e");
        c.arguments.insert(c.arguments.end(), mixer.begin(), mixer.end());
        return c;
    }
    return std::nullopt;
}

}  // namespace varkona
