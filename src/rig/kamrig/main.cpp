// kamrig: the CAT helper. It follows Varkona's "CAT" items over the program
// link and drives the radio through Hamlib: "Khz" tunes it, "Ptt" keys it.
// Whenever the link drops, Varkona dies or kamrig is told to stop, the
// transmitter is unkeyed first.
//
//   kamrig            follow Varkona
//   kamrig Settings   edit kamrig's settings in a small dialog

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
constexpr int kRigRetryMs = 5000;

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

class Follower {
public:
    Follower(HamlibRig& rig, int sfd) : rig_(rig), sfd_(sfd) {}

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
        for (;;) {
            // Events that came in with the answers above are waiting already.
            while (auto event = link_.NextEvent(0)) {
                Take(*event);
            }
            if (link_.Closed()) {
                Log("link to Varkona lost; transmitter off");
                return 0;
            }
            pollfd fds[2] = {{link_.Fd(), POLLIN, 0}, {sfd_, POLLIN, 0}};
            const int r = poll(fds, 2, rig_.IsOpen() ? -1 : kRigRetryMs);
            if (r < 0 && errno != EINTR) {
                return 1;
            }
            if ((fds[1].revents & POLLIN) != 0 && SignalArrived(sfd_)) {
                return 0;
            }
            if (!rig_.IsOpen()) {
                OpenRig();
            }
        }
    }

private:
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

    void OpenRig() {
        if (!rig_.Open()) {
            Log(rig_.LastError() + "; trying again in 5 s");
            return;
        }
        ApplyFrequency();
        ApplyPtt();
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
        double khz = 0;
        const char* begin = wanted_.khz.data();
        const auto r = std::from_chars(begin, begin + wanted_.khz.size(), khz);
        if (r.ec != std::errc() || !(khz > 0)) {
            return;  // no band frequency: leave the dial alone
        }
        if (!rig_.SetFrequency(khz * 1000.0)) {
            Failed();
        }
    }

    void ApplyPtt() {
        if (!rig_.SetPtt(wanted_.ptt)) {
            Failed();
        }
    }

    void Failed() {
        if (rig_.IsOpen()) {
            Log(rig_.LastError() + "; reconnecting");
            rig_.Close();
        }
    }

    HamlibRig& rig_;
    int sfd_;
    LinkClient link_;
    Wanted wanted_;
};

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

    HamlibRig rig(KamrigSettings::Load(settingsFile));
    const int rc = Follower(rig, sfd).Run();
    if (rig.IsOpen()) {
        rig.SetPtt(false);
    }
    rig.Close();
    return rc;
}
