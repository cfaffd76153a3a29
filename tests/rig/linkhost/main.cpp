// A stand-in for the main program in tests: hosts the link server with the
// program's items and takes commands on stdin, one per line:
//   ptt 0|1     switch push-to-talk
//   khz K       change band to spectrum start K kHz
//   allow 0|1   whether other programs may key the transmitter
//   quit
// Prints "ready" once it listens on the socket given as its argument.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "rig/LinkServer.h"
#include "rig/ProgramLink.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: linkhost SOCKET\n", stderr);
        return 2;
    }
    varkona::LinkRegistry registry;
    varkona::ProgramLink link(registry);
    varkona::LinkServer server(registry);
    varkona::QsoMirror qso;
    qso.bandStartKhz = 14070.0f;
    link.SetStation("DL1ABC", "Anna", "Berlin");
    link.SetNameQthPoked([&](const std::string& name, const std::string& qth) {
        qso.name = name;
        qso.qth = qth;
        qso.unsaved = true;
        link.RefreshQsoMirror(qso);
    });
    link.SetBandStarts({1838.0f, 3580.0f, 7040.0f, 14070.0f, 21070.0f, 28120.0f});
    link.RefreshQsoMirror(qso);
    link.Refresh(varkona::kLinkGroupAll);
    if (!server.ListenUnix(argv[1])) {
        std::fprintf(stderr, "linkhost: %s\n", server.LastError().c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{server.Fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // The window's timer runs the PTT watchdog; so does this host.
        if (poll(fds, 2, 300) == 0) {
            link.PttWatchdog();
            server.Step();
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            server.Step();
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                return 0;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                if (line == "quit") {
                    return 0;
                } else if (line.rfind("ptt ", 0) == 0) {
                    link.SetPtt(line.substr(4) == "1");
                } else if (line.rfind("allow ", 0) == 0) {
                    link.SetLinkMayTransmit(line.substr(6) == "1");
                } else if (line.rfind("khz ", 0) == 0) {
                    qso.bandStartKhz = std::strtof(line.c_str() + 4, nullptr);
                    link.RefreshQsoMirror(qso);
                }
                server.Step();
            }
        }
    }
}
