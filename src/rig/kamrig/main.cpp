// kamrig: the CAT helper. It follows Varkona's "CAT" items over the program
// link and drives the radio through Hamlib: "Khz" tunes it, "Ptt" keys it.
// Whenever the link drops, Varkona dies or kamrig is told to stop, the
// transmitter is unkeyed first; a failed command is followed by an unkey
// (opening the radio again if it must), a keyed radio is checked every second
// against Varkona's own transmit state, and a guard process unkeys the radio
// should kamrig itself be killed while it may be keyed.
//
//   kamrig            follow Varkona
//   kamrig Settings   edit kamrig's settings in a small dialog

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "HamlibRig.h"
#include "KamrigSettings.h"
#include "base/AppPaths.h"
#include "rig/LinkClient.h"
#include "rig/LinkServer.h"
#include "varkona/Version.h"

namespace varkona::kamrig {
int RunSettingsDialog(int argc, char** argv, const std::filesystem::path& file);
}

namespace {

using varkona::LinkClient;
using varkona::kamrig::HamlibRig;
using varkona::kamrig::KamrigSettings;

constexpr int kLinkWaitMs = 30000;  // Varkona starts kamrig before its link is up

void Log(const std::string& text) {
    std::fprintf(stderr, "kamrig: %s\n", text.c_str());
}

std::string LinkPath() {
    if (const char* env = std::getenv(varkona::kLinkSocketEnv); env != nullptr && *env != '\0') {
        return env;
    }
    if (auto dir = varkona::RuntimeDir()) {
        return (*dir / varkona::kLinkSocketName).string();
    }
    return {};
}

bool SignalArrived(int sfd) {
    signalfd_siginfo info;
    return read(sfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

// What Varkona wants the radio to be doing.
struct Wanted {
    std::string khz;
    bool ptt = false;
};

// Dial frequencies kamrig passes on at all (kHz): anything else is a garbled
// value, whatever the link says.
constexpr double kMaxKhz = 10e6;

// Tells the guard process (see StartGuard) whether the radio may be keyed.
class GuardLine {
public:
    explicit GuardLine(int fd) : fd_(fd) {}
    void Say(bool mayBeKeyed) {
        if (fd_ >= 0) {
            const char c = mayBeKeyed ? 'k' : 'u';
            [[maybe_unused]] const auto n = write(fd_, &c, 1);
        }
    }

private:
    int fd_;
};

class Follower {
public:
    Follower(HamlibRig& rig, int sfd, GuardLine guard) : rig_(rig), sfd_(sfd), guard_(guard) {}

    int Run() {
        const std::string path = LinkPath();
        if (!Connect(path)) {
            return 1;
        }
        if (!link_.Advise("CAT", "Khz") || !link_.Advise("CAT", "Ptt") ||
            !link_.Request("CAT", "Khz", wanted_.khz)) {
            Log(link_.LastError());
            return 1;
        }
        std::string ptt;
        if (link_.Request("CAT", "Ptt", ptt)) {
            wanted_.ptt = ptt == "1";
        }
        OpenRig();
        auto nextCheck = std::chrono::steady_clock::now();
        for (;;) {
            // Events that came in with the answers above are waiting already.
            while (auto event = link_.NextEvent(0)) {
                Take(*event);
            }
            if (link_.Closed()) {
                Log("link to Varkona lost; transmitter off");
                return 0;
            }
            // While the radio may be keyed, or is not reachable, look again
            // every second; otherwise there is nothing to do until Varkona speaks.
            const bool watch = mayBeKeyed_ || !rig_.IsOpen();
            int wait = -1;
            if (watch) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      nextCheck - std::chrono::steady_clock::now())
                                      .count();
                wait = left > 0 ? static_cast<int>(left) : 0;
            }
            pollfd fds[2] = {{link_.Fd(), POLLIN, 0}, {sfd_, POLLIN, 0}};
            const int r = poll(fds, 2, wait);
            if (r < 0 && errno != EINTR) {
                return 1;
            }
            if ((fds[1].revents & POLLIN) != 0 && SignalArrived(sfd_)) {
                return 0;
            }
            if (watch && std::chrono::steady_clock::now() >= nextCheck) {
                nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchMs);
                Watch();
            }
        }
    }

    bool EverOpened() const { return everOpened_; }

    // Unkeys the radio whatever state it is in: through the open connection,
    // else by opening it again. True once the radio said it is unkeyed.
    bool Unkey() {
        if (rig_.IsOpen() && rig_.SetPtt(false)) {
            Keyed(false);
            return true;
        }
        if (rig_.IsOpen()) {
            Log(rig_.LastError() + "; opening the radio again to unkey it");
        }
        if (rig_.Open() && rig_.SetPtt(false)) {
            Keyed(false);
            return true;
        }
        Log(rig_.LastError() + "; the radio may still be keyed");
        rig_.Close();
        return false;
    }

private:
    static constexpr int kWatchMs = 1000;

    bool Connect(const std::string& path) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kLinkWaitMs);
        while (!link_.ConnectUnix(path)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                Log(link_.LastError());
                return false;
            }
            pollfd pfd = {sfd_, POLLIN, 0};
            if (poll(&pfd, 1, 200) > 0 && SignalArrived(sfd_)) {
                return false;
            }
        }
        return true;
    }

    void Keyed(bool mayBeKeyed) {
        if (mayBeKeyed != mayBeKeyed_) {
            mayBeKeyed_ = mayBeKeyed;
            guard_.Say(mayBeKeyed);
        }
    }

    // A fresh connection: unkey before anything else, tune, then key if
    // Varkona is transmitting.
    void OpenRig() {
        if (!rig_.Open()) {
            if (!openFailed_) {
                Log(rig_.LastError() + "; trying again every second");
            }
            openFailed_ = true;
            return;
        }
        openFailed_ = false;
        everOpened_ = true;
        if (!rig_.SetPtt(false)) {
            Log(rig_.LastError());
            rig_.Close();
            return;
        }
        Keyed(false);
        ApplyFrequency();
        if (wanted_.ptt) {
            ApplyPtt();
        }
    }

    // Once a second while the radio may be keyed (or cannot be reached).
    void Watch() {
        if (!rig_.IsOpen()) {
            OpenRig();
            return;
        }
        // Keyed: Varkona must still be transmitting. No answer counts as no.
        std::string ptt;
        if (!link_.Request("CAT", "Ptt", ptt, kWatchMs) || ptt != "1") {
            if (wanted_.ptt) {
                Log("Varkona is not transmitting; transmitter off");
            }
            wanted_.ptt = false;
            Unkey();
        }
    }

    void Take(const varkona::LinkEvent& event) {
        if (event.topic == "CAT" && event.item == "Khz") {
            wanted_.khz = event.value;
            ApplyFrequency();
        } else if (event.topic == "CAT" && event.item == "Ptt") {
            wanted_.ptt = event.value == "1";
            ApplyPtt();
        }
    }

    void ApplyFrequency() {
        if (!rig_.IsOpen()) {
            return;
        }
        double khz = 0;
        const char* begin = wanted_.khz.data();
        const char* end = begin + wanted_.khz.size();
        const auto r = std::from_chars(begin, end, khz, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != end || !(khz > 0) || !(khz < kMaxKhz)) {
            if (!wanted_.khz.empty()) {
                Log("not a frequency: " + wanted_.khz + "; the dial stays where it is");
            }
            return;
        }
        if (rig_.SetFrequency(khz * 1000.0)) {
            return;
        }
        // The radio would not take it (out of its range, or the connection
        // failed): whatever it was, it must not stay keyed over it.
        Log(rig_.LastError() + " (" + wanted_.khz + " kHz)");
        if (!wanted_.ptt) {
            Unkey();
        }
    }

    void ApplyPtt() {
        if (!wanted_.ptt) {
            Unkey();
            return;
        }
        if (!rig_.IsOpen()) {
            return;  // the next open keys it, if Varkona still transmits then
        }
        Keyed(true);  // the guard must know before the radio does
        if (!rig_.SetPtt(true)) {
            Log(rig_.LastError());
            Unkey();
        }
    }

    HamlibRig& rig_;
    int sfd_;
    GuardLine guard_;
    LinkClient link_;
    Wanted wanted_;
    bool mayBeKeyed_ = false;
    bool openFailed_ = false;
    bool everOpened_ = false;
};

// A small process that outlives kamrig: kamrig tells it over a pipe whenever
// the radio may be keyed; should kamrig die (even by SIGKILL) while it may,
// the guard opens the radio and unkeys it. Returns the pipe's write end, or
// -1 when no guard could be started.
int StartGuard(const KamrigSettings& settings) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid > 0) {
        close(fds[0]);
        return fds[1];
    }
    // The guard. Stop signals are meant for kamrig; the guard ends with it.
    close(fds[1]);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        signal(sig, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    char state = 'u';
    for (;;) {
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            state = buf[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    if (state != 'k') {
        _exit(0);
    }
    alarm(10);  // a radio that never answers must not keep the guard for ever
    HamlibRig rig(settings);
    const bool unkeyed = rig.Open() && rig.SetPtt(false);
    Log(unkeyed ? "kamrig ended while transmitting; transmitter off"
                : "kamrig ended while transmitting and the radio could not be unkeyed: " +
                      rig.LastError());
    rig.Close();
    _exit(unkeyed ? 0 : 1);
}

void PrintUsage(std::FILE* out) {
    std::fputs(
        "usage: kamrig [Settings]\n"
        "       kamrig --help | --version\n"
        "  (no argument)  follow Varkona's frequency and push-to-talk over its program link\n"
        "                 and drive the radio through Hamlib\n"
        "  Settings       edit the radio settings (kamrig.ini) in a small dialog\n",
        out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kamrig %s\n", VARKONA_VERSION);
        return 0;
    }
    const auto settingsFile = KamrigSettings::DefaultPath();
    if (argc > 1 && std::strcmp(argv[1], "Settings") == 0) {
        return varkona::kamrig::RunSettingsDialog(argc, argv, settingsFile);
    }
    if (argc > 1) {
        PrintUsage(stderr);
        return 2;
    }

    // Stop requests arrive as events, so the radio is always unkeyed first.
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&stops, sig);
    }
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    const int sfd = signalfd(-1, &stops, SFD_CLOEXEC);
    // Should Varkona die, hear of it even before the link notices.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    const KamrigSettings settings = KamrigSettings::Load(settingsFile);
    // Before any thread or connection exists: the guard is a plain fork.
    GuardLine guard(StartGuard(settings));
    HamlibRig rig(settings);
    Follower follower(rig, sfd, guard);
    const int rc = follower.Run();
    // Whatever ended the run, the radio is left unkeyed (opened again if it must be).
    if (follower.EverOpened() || rig.IsOpen()) {
        follower.Unkey();
    }
    rig.Close();
    return rc;
}
