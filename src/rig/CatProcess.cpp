/*
 * Runs one external program as a child process and tracks it by process id, where 0 means there is
 * none. Start ends an earlier child before it spawns the next, and the destructor ends the last
 * one. Terminate and IsRunning both collect the exit status with waitpid and then clear the id.
 */
#include "rig/CatProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace varkona {

CatProcess::CatProcess(std::string program) : program_(std::move(program)) {}

CatProcess::~CatProcess() {
    Terminate();
}

std::string CatProcess::DefaultCatProgramPath() {
    if (const char* env = std::getenv("VARKONA_KAMRIG"); env != nullptr && *env != '\0') {
        return env;
    }
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "kamrig";
        if (access(beside.c_str(), X_OK) == 0) {
            return beside.string();
        }
    }
    // A bare name has no slash, which is what makes Start search PATH for it.
    return "kamrig";
}

bool CatProcess::Start(bool settings) {
    Terminate();
    // argv wants writable character pointers, so it points into these local strings, which must
    // live until the spawn call returns.
    std::string arg0 = program_;
    std::string arg1 = "Settings";
    std::vector<char*> argv = {arg0.data()};
    if (settings) {
        argv.push_back(arg1.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool searchPath = program_.find('/') == std::string::npos;
    const int rc =
        searchPath ? posix_spawnp(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ)
                   : posix_spawn(&pid, program_.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        return false;
    }
    pid_ = pid;
    return true;
}

void CatProcess::Terminate() {
    if (pid_ <= 0) {
        return;
    }
    using namespace std::chrono_literals;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        // waitpid gives 0 while the child still runs and its id once it has been reaped. An error
        // other than EINTR means there is no child left to wait for.
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    pid_ = 0;
}

bool CatProcess::IsRunning() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    // Forgetting the id keeps a later Terminate from signalling a number that the system may have
    // given to another process.
    pid_ = 0;
    return false;
}

}  // namespace varkona
