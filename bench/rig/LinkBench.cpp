/*
 * Times the program link over real Unix sockets, plus the building of a frequency frame, which
 * needs no socket. Client and server share one thread: a client writes its line, then Drain steps
 * the server and reads until the expected number of newlines has arrived. Each link benchmark
 * builds its own Setup, so registry, server and socket directory start fresh.
 */
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rig/CivFrame.h"
#include "rig/LinkServer.h"
#include "rig/ProgramLink.h"

namespace {

namespace fs = std::filesystem;

int Connect(const fs::path& path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The struct is zeroed and the last byte is left out of the copy, so the path stays terminated
    // even when it is cut.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    return fd;
}

struct Setup {
    Setup() : link(registry), server(registry) {
        // mkdtemp writes the final name over the X's, hence a mutable string.
        std::string tmpl = (fs::temp_directory_path() / "varkona-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        server.ListenUnix(dir / "s");
        varkona::QsoMirror qso;
        qso.bandStartKhz = 14070.0f;
        qso.call = "G4XYZ";
        link.RefreshQsoMirror(qso);
    }
    ~Setup() {
        server.Stop();
        fs::remove_all(dir);
    }
    // Reads until `lines` newlines arrived on fd, stepping the server.
    void Drain(int fd, int lines) {
        char buf[65536];
        while (lines > 0) {
            server.Step();
            // A blocking read would hang here, since the answer can only come from a Step on this
            // same thread. With nothing to read, n is -1 and the count below is skipped.
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            for (ssize_t i = 0; i < n; ++i) {
                lines -= buf[i] == '\n';
            }
        }
    }
    // Declared first because link and server are built from it.
    varkona::LinkRegistry registry;
    varkona::ProgramLink link;
    varkona::LinkServer server;
    fs::path dir;
};

// One request and its answer through the socket, server stepped in-thread.
void BM_LinkRequestRoundTrip(benchmark::State& state) {
    Setup s;
    const int fd = Connect(s.dir / "s");
    const std::string req = R"({"op":"request","topic":"QSO","item":"Call"})"
                            "\n";
    for (auto _ : state) {
        send(fd, req.data(), req.size(), 0);
        s.Drain(fd, 1);
    }
    close(fd);
}
BENCHMARK(BM_LinkRequestRoundTrip);

// A push-to-talk change fanned out to N advise links.
void BM_LinkPttFanOut(benchmark::State& state) {
    Setup s;
    std::vector<int> fds;
    const std::string adv = R"({"op":"advise","topic":"CAT","item":"Ptt"})"
                            "\n";
    for (int i = 0; i < state.range(0); ++i) {
        fds.push_back(Connect(s.dir / "s"));
        send(fds.back(), adv.data(), adv.size(), 0);
        // Taken before timing starts, so the answer to the advise is not mistaken for a push.
        s.Drain(fds.back(), 1);
    }
    bool on = false;
    for (auto _ : state) {
        // Flipped on each pass so that SetPtt gets a new value; the first pass sends true.
        on = !on;
        s.link.SetPtt(on);
        for (int fd : fds) {
            // Drain steps the server at least once per call, so a pass with 50 links includes at
            // least 50 steps.
            s.Drain(fd, 1);
        }
    }
    for (int fd : fds) {
        close(fd);
    }
}
BENCHMARK(BM_LinkPttFanOut)->Arg(1)->Arg(50);

void BM_CivFrame(benchmark::State& state) {
    std::uint64_t hz = 14070000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(varkona::BuildCivFrequencyFrame(0x58, hz++));
    }
}
BENCHMARK(BM_CivFrame);

}  // namespace
