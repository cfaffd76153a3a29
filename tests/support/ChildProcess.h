/*
 * Runs a program with its standard streams on pipes, so that a test can send it lines, read its
 * answers and collect its exit code. The constructor spawns the child and keeps the parent's pipe
 * ends. Both output streams are read through ReadLineFrom, each with its own buffer for bytes not
 * yet returned. Wait reaps the child once and remembers the status, which the destructor checks
 * before it kills anything.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace varkona::test {

// A program run by a test, with pipes on its stdin, stdout and stderr.
class ChildProcess {
public:
    // The first entry of argv must be the program's path, since posix_spawn does not search PATH.
    // argv is taken by value because the spawn call wants pointers to writable characters.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {}) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps the parent's pipe ends out of this child and later ones; the copies
        // made by dup2 onto 0, 1 and 2 stay open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            env.emplace_back(*e);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // These pointers refer to the strings in argv and env, so neither vector may change
        // between here and the spawn.
        std::vector<char*> args, envp;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        for (auto& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        // The parent must drop the child's ends: while it held a write end itself, reading would
        // never reach end of output.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess() {
        // A stored status means the child is already reaped and its pid may belong to another
        // process, so it must not be signalled.
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            Wait(5000);
        }
        for (int fd : {in_, out_, err_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    void Say(const std::string& line) {
        const std::string text = line + "\n";
        [[maybe_unused]] const auto n = write(in_, text.data(), text.size());
    }

    // The next line of its stdout; nullopt on timeout or end of output.
    std::optional<std::string> ReadLine(int timeoutMs = 5000) {
        return ReadLineFrom(out_, outBuf_, timeoutMs);
    }
    // Everything on stderr so far (after it has exited: all of it).
    std::string Stderr() {
        std::string all;
        while (auto line = ReadLineFrom(err_, errBuf_, 50)) {
            all += *line + "\n";
        }
        return all + errBuf_;
    }

    // The exit code (128 + signal when killed); nullopt while it still runs.
    std::optional<int> Wait(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The status can be fetched from the system only once, so later calls return the stored
        // one. A timeout of 0 still checks once.
        while (!status_) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                // An exit with 3 gives 3; a kill by SIGKILL (9) gives 137.
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            usleep(10000);
        }
        return status_;
    }

private:
    static std::optional<std::string> ReadLineFrom(int fd, std::string& buf, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The buffer is searched before the deadline is checked, so a line already read is
            // returned even with no time left.
            const auto nl = buf.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) {
                return std::nullopt;
            }
            pollfd pfd = {fd, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where the deadline decides.
            if (poll(&pfd, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            char b[1024];
            const ssize_t n = read(fd, b, sizeof b);
            if (n <= 0) {
                return std::nullopt;
            }
            // One read may bring several lines; what follows the first newline waits here for the
            // next call.
            buf.append(b, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string outBuf_, errBuf_;
    std::optional<int> status_;
};

}  // namespace varkona::test
