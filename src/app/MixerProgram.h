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

// A mixer program started in the background and watched, so that one which
// starts but then fails (no sound server, no such card) is reported instead
// of vanishing. It keeps running on its own; Poll() until it has ended so
// that it is reaped.
class StartedProgram {
public:
    // Starts the program (looked up on the PATH unless it has a '/'), with
    // standard input from /dev/null and standard error captured.
    explicit StartedProgram(const ProgramCommand& command);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Empty when it started, else why not ("cannot start ...: reason").
    const std::string& StartError() const { return startError_; }
    // Collects what it wrote to standard error and whether it has ended;
    // never blocks. False once it has ended (or never started).
    bool Poll();
    // Once ended: none when it exited with status 0, else what went wrong,
    // with the exit status (or signal) and the last line it wrote to
    // standard error.
    std::optional<std::string> Failure() const;

private:
    void Drain();

    std::string program_;
    std::string startError_;
    int pid_ = -1;
    int errFd_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string stderrTail_;
};

}  // namespace varkona
