/*
 * Keeps the descriptors of open ports in a fixed table and clears their RTS and DTR lines when a
 * fatal signal arrives. The slots are atomics rather than data under a mutex, because the handler
 * may interrupt a thread anywhere and would wait forever for a lock that thread held.
 */
#include "rig/KeyingSafety.h"

#include <signal.h>
#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <mutex>

namespace varkona {

namespace {

constexpr int kSlots = 16;
// Each slot holds a descriptor plus one; 0 marks a free slot.
std::atomic<int> g_ports[kSlots];

constexpr std::array<int, 9> kSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT,
                                         SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void OnFatalSignal(int sig) {
    DropAllKeyingLines();
    // Let the signal do what it would have done without us.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and takes its
    // default action when the handler returns.
    raise(sig);
}

void InstallHandlers() {
    for (int sig : kSignals) {
        struct sigaction old = {};
        if (sigaction(sig, nullptr, &old) != 0) {
            continue;
        }
        const bool isDefault = (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL;
        if (!isDefault) {
            continue;  // someone else handles it (a sanitizer, the program's own handler)
        }
        struct sigaction sa = {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

void RegisterKeyingPort(int fd) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    for (auto& slot : g_ports) {
        // A failed exchange overwrites expected, so it is set anew for each slot. Storing fd + 1
        // tells descriptor 0 from a free slot.
        int expected = 0;
        if (slot.compare_exchange_strong(expected, fd + 1)) {
            return;
        }
    }
}

void UnregisterKeyingPort(int fd) {
    for (auto& slot : g_ports) {
        // One call frees one slot, and an unknown descriptor changes nothing.
        int expected = fd + 1;
        if (slot.compare_exchange_strong(expected, 0)) {
            return;
        }
    }
}

void DropAllKeyingLines() {
    const int bits = TIOCM_RTS | TIOCM_DTR;
    for (auto& slot : g_ports) {
        const int fd = slot.load() - 1;
        if (fd >= 0) {
            // The result is ignored so that an error on one port does not keep the others from
            // being lowered.
            ioctl(fd, TIOCMBIC, &bits);
        }
    }
}

}  // namespace varkona
