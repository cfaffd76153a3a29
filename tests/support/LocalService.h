#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varkona::test {

// A server program on a free loopback TCP port, started by the test itself so
// that it can stop it and start it again on the same port.
class LocalService {
public:
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;
    virtual ~LocalService() { Stop(); }

    static bool Installed(const std::string& program) {
        return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
    }

    bool Running() const { return pid_ > 0; }
    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Starts it on the same port (after Stop()); true once it accepts connections.
    bool Start() {
        if (pid_ > 0 || port_ <= 0) {
            return pid_ > 0;
        }
        pid_ = Spawn(Command());
        for (int i = 0; pid_ > 0 && i < 100; ++i) {
            if (Accepts()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return false;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    // Runs `argv` to its end; true when it exits with 0.
    static bool Run(const std::vector<std::string>& argv) {
        const pid_t pid = Spawn(argv);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

protected:
    LocalService() : port_(FreePort()) {}
    // The program and its arguments, run for every Start().
    virtual std::vector<std::string> Command() const = 0;

private:
    static pid_t Spawn(std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
            pid = -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        return pid;
    }
    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = -1;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port = ntohs(a.sin_port);
        }
        if (fd >= 0) {
            close(fd);
        }
        return port;
    }
    bool Accepts() const {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0) {
            close(fd);
        }
        return ok;
    }

    int port_ = -1;
    pid_t pid_ = -1;
};

// Hamlib's rigctld with the dummy radio (model 1), and rigctl to move its dial.
// Running() is false when rigctld is not installed.
class Rigctld : public LocalService {
public:
    Rigctld() { Start(); }
    ~Rigctld() override { Stop(); }
    static bool Installed() { return LocalService::Installed("rigctld"); }
    // `rigctl -m 2 -r ADDRESS ARGS...`; true when it exits with 0.
    bool Rigctl(const std::vector<std::string>& args) const {
        std::vector<std::string> argv = {"rigctl", "-m", "2", "-r", Address()};
        argv.insert(argv.end(), args.begin(), args.end());
        return Run(argv);
    }

protected:
    std::vector<std::string> Command() const override {
        return {"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(Port())};
    }
};

// A mosquitto broker (anonymous, no persistence) with its configuration in
// `dir`.
class Mosquitto : public LocalService {
public:
    explicit Mosquitto(const std::string& dir) : conf_(dir + "/mosquitto.conf") {
        std::FILE* f = std::fopen(conf_.c_str(), "w");
        if (f != nullptr) {
            std::fprintf(f, "listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n",
                         Port());
            std::fclose(f);
        }
        Start();
    }
    ~Mosquitto() override { Stop(); }
    static bool Installed() { return LocalService::Installed("mosquitto"); }

protected:
    std::vector<std::string> Command() const override { return {"mosquitto", "-c", conf_}; }

private:
    std::string conf_;
};

// Skips (or, where the test services were meant to run, fails) a test when
// `program` is not installed.
#define VARKONA_REQUIRE_PROGRAM(program)                                         \
    do {                                                                         \
        if (!::varkona::test::LocalService::Installed(program)) {                \
            if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {               \
                FAIL() << program " is not installed (scripts/install-deps.sh)"; \
            }                                                                    \
            GTEST_SKIP() << program " is not installed";                         \
        }                                                                        \
    } while (false)
#define VARKONA_REQUIRE_RIGCTLD() VARKONA_REQUIRE_PROGRAM("rigctld")

}  // namespace varkona::test
