#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// A program to start, with its arguments (started directly, without a shell).
struct ProgramCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// The desktop's mixer for "Waterfall drive..." (`recording`: the input level
// that feeds the waterfall) or "Transmitter drive..." (the output level that
// drives the transmitter): the sound server's volume control on the matching
// tab where it is installed, else the ALSA mixer in a terminal, opened on
// `alsaCard` ("hw:1"; empty or "default": the default card). `installed`
// says whether a program can be found on the PATH. None: no mixer program.
std::optional<ProgramCommand> ChooseMixerProgram(
    bool recording, const std::function<bool(std::string_view program)>& installed,
    const std::string& alsaCard = {});

}  // namespace varkona
