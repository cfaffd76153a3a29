/*
 * Picks a volume-control command line and runs such a command as a watched child process. The
 * choice rests on the caller's `installed` answers alone and starts nothing. A StartedProgram
 * spawns its child in the constructor with standard error on a pipe. Repeated Poll() calls then
 * empty that pipe and ask waitpid() for the exit, and Failure() turns the stored status and the
 * kept tail of the output into one message, so it has nothing to report until Poll() has seen the
 * end.
 */
#include "app/MixerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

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
        // The mixer's words stay separate arguments after the terminal's own switch. With card
        // "hw:1", recording and only xterm installed this gives: xterm -e alsamixer -D hw:1
        // --view=capture.
        ProgramCommand c{terminal, {}};
        // gnome-terminal takes the command after "--"; the others after "-e".
        c.arguments.push_back(std::string_view(terminal) == "gnome-terminal" ? "--" : "-e");
        c.arguments.insert(c.arguments.end(), mixer.begin(), mixer.end());
        return c;
    }
    return std::nullopt;
}

namespace {

// Enough of the end of standard error to hold its last line.
constexpr std::size_t kTailBytes = 4096;

// Trailing blanks and empty lines are skipped first, then the line holding the last visible
// character is cut out: "a\nno card \n\n" gives "no card". Text with nothing but blanks gives an
// empty string.
std::string LastLine(const std::string& text) {
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) {
        return {};
    }
    const std::size_t newline = text.find_last_of('\n', end);
    const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
    // This always finds something, since the character at `end` is not blank and lies at or after
    // `begin`.
    const std::size_t first = text.find_first_not_of(" \t\r", begin);
    return text.substr(first, end + 1 - first);
}

}  // namespace

StartedProgram::StartedProgram(const ProgramCommand& command) : program_(command.program) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of started programs; the child keeps only the copy
    // that dup2 puts on its standard error. A stray write end in another program would hold back
    // the end-of-file that Drain() looks for.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        startError_ = "Cannot start " + program_ + ": " + std::strerror(errno);
        return;
    }
    // The pointers borrow the strings in `command`, which outlive the spawn call. The array must
    // end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& a : command.arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // Its own process group: a Ctrl+C in the terminal that started us does
    // not end the mixer as well, as with any detached program.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = -1;
    const int rc =
        posix_spawnp(&pid, command.program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or it would count as a writer itself and the
    // pipe would never report end-of-file.
    close(fds[1]);
    // posix_spawnp() returns the error number, so the message uses `rc` and not errno.
    if (rc != 0) {
        close(fds[0]);
        startError_ = "Cannot start " + program_ + ": " + std::strerror(rc);
        return;
    }
    pid_ = pid;
    errFd_ = fds[0];
    // With an empty pipe read() now fails at once instead of waiting, which is what lets Poll()
    // return without blocking.
    fcntl(errFd_, F_SETFL, fcntl(errFd_, F_GETFL) | O_NONBLOCK);
}

// The program is neither ended nor waited for here; one non-blocking wait reaps it if it has
// already exited.
StartedProgram::~StartedProgram() {
    if (errFd_ >= 0) {
        close(errFd_);
    }
    if (pid_ > 0 && !ended_) {
        waitpid(pid_, &status_, WNOHANG);
    }
}

void StartedProgram::Drain() {
    if (errFd_ < 0) {
        return;
    }
    char buffer[1024];
    for (;;) {
        const ssize_t n = read(errFd_, buffer, sizeof buffer);
        if (n > 0) {
            stderrTail_.append(buffer, static_cast<std::size_t>(n));
            // The tail may grow to twice its limit before it is cut, so the text is not shifted on
            // each read: 8000 bytes plus 1024 make 9024, and the first 4928 go to leave 4096.
            if (stderrTail_.size() > 2 * kTailBytes) {
                stderrTail_.erase(0, stderrTail_.size() - kTailBytes);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {  // every writer has closed it
            close(errFd_);
            errFd_ = -1;
        }
        return;
    }
}

bool StartedProgram::Poll() {
    if (pid_ <= 0 || ended_) {
        return false;
    }
    Drain();
    int status = 0;
    pid_t r = 0;
    do {
        r = waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // Zero from waitpid() with WNOHANG means that the child exists but has not ended yet.
    if (r == 0) {
        return true;
    }
    // Ended (or already reaped elsewhere, which counts as a clean end).
    status_ = r == pid_ ? status : 0;
    // From here on Poll() returns early and no longer waits on this process number, which the
    // system may give to another process.
    ended_ = true;
    Drain();  // what it wrote just before it ended
    return false;
}

std::optional<std::string> StartedProgram::Failure() const {
    if (!ended_) {
        return std::nullopt;
    }
    std::string why;
    if (WIFEXITED(status_)) {
        if (WEXITSTATUS(status_) == 0) {
            return std::nullopt;
        }
        why = program_ + " ended with exit status " + std::to_string(WEXITSTATUS(status_));
    } else if (WIFSIGNALED(status_)) {
        why = program_ + " was ended by signal " + std::to_string(WTERMSIG(status_)) + " (" +
              strsignal(WTERMSIG(status_)) + ")";
    } else {
        return std::nullopt;
    }
    const std::string line = LastLine(stderrTail_);
    if (!line.empty()) {
        why += ": " + line;
    }
    return why;
}

}  // namespace varkona
