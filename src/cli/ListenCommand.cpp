// varkona-cli listen: decodes live audio from a sound device to standard
// output through the same main-frame logic the window uses, until Ctrl+C.

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "audio/devices/PortAudioDevice.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/FrameRun.h"
#include "cli/TextFrameUi.h"

namespace varkona::cli {

namespace {

constexpr std::string_view kName = "listen";

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

void PrintHelp() {
    std::printf(
        "Usage: varkona-cli listen [--device NAME] --mode MODE --freq HZ [OPTIONS]\n"
        "\n"
        "Decodes live audio from a sound device and prints the text as it is\n"
        "decoded, until interrupted (Ctrl+C). The squelch and the automatic\n"
        "frequency control step every 300 ms, as in the window.\n"
        "\n"
        "Options:\n"
        "  --device NAME   capture device: its name as `varkona-cli devices` lists it,\n"
        "                  or a part of it (default: the system's preferred device)\n"
        "%s"
        "  --rate HZ       sample rate, %d to %d (default %d)\n"
        "  --help          show this help\n"
        "\n"
        "Without a sound device the command says so and waits for one.\n",
        FrameRunHelp().c_str(), kMinSampleRate, kMaxSampleRate, kDefaultSampleRate);
}

int Usage(std::string_view message) {
    return Fail(kName, std::string(message) + " (try --help)", 2);
}

std::optional<int> FindInputDevice(const std::vector<std::string>& names,
                                   const std::string& wanted) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            return static_cast<int>(i);
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find(wanted) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

int Run(int argc, char** argv) {
    std::vector<OptionSpec> specs(kFrameRunSpecs.begin(), kFrameRunSpecs.end());
    specs.push_back({"device", true});
    specs.push_back({"rate", true});
    specs.push_back({"help", false});
    std::string error;
    const auto options = ParseOptions(argc, argv, specs, error);
    if (!options) {
        return Usage(error);
    }
    if (options->Has("help")) {
        PrintHelp();
        return 0;
    }
    if (!options->positional.empty()) {
        return Usage("unexpected argument '" + options->positional[0] + "'");
    }
    FrameRunOptions run;
    if (error = ReadFrameRunOptions(*options, run); !error.empty()) {
        return Usage(error);
    }
    int rate = kDefaultSampleRate;
    if (const std::string* r = options->Value("rate")) {
        const auto v = ParseNumber(*r);
        if (!v || *v < kMinSampleRate || *v > kMaxSampleRate || *v != static_cast<int>(*v)) {
            return Usage("--rate takes " + std::to_string(kMinSampleRate) + " to " +
                         std::to_string(kMaxSampleRate) + " samples per second, not '" + *r + "'");
        }
        rate = static_cast<int>(*v);
    }
    if (error = CheckFrameRunFrequencies(run, rate); !error.empty()) {
        return Usage(error);
    }

    PortAudioDevice device;
    int deviceId = kPreferredSoundDevice;
    if (const std::string* wanted = options->Value("device")) {
        const auto names = device.InputDeviceNames();
        const auto id = FindInputDevice(names, *wanted);
        if (!id) {
            std::string list;
            for (const auto& n : names) {
                list += "\n  " + n;
            }
            return Fail(kName,
                        "no input device matches '" + *wanted + "'" +
                            (names.empty() ? std::string(" (no sound devices found)")
                                           : "; the inputs are:" + list),
                        2);
        }
        deviceId = *id;
    }

    TextFrameUi ui(run.frequencyB.has_value());
    MainFrameOptions frameOptions = FrameOptionsFor(run, rate);
    frameOptions.adjustSettings = [adjust = frameOptions.adjustSettings,
                                   deviceId](MainSettings& s) {
        adjust(s);
        s.mixerDevice = deviceId;
        s.mixerDeviceOut = kPreferredSoundDevice;
    };
    MainFrameLogic frame(ui, device, nullptr, frameOptions);
    TuneFromRunOptions(frame, run);

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    frame.StartSound();
    frame.Tick();  // the first tick applies the mode
    if (frame.SoundState() == kSoundOff) {
        std::fprintf(stderr,
                     "varkona-cli listen: no sound device could be opened%s%s; waiting for one "
                     "(Ctrl+C ends)\n",
                     device.LastError().empty() ? "" : ": ", device.LastError().c_str());
    }

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(kMainTimerMs);
    auto nextTick = Clock::now() + period;
    auto nextRetry = Clock::now() + std::chrono::seconds(2);
    bool outputFailed = false;
    while (stopRequested == 0 && !outputFailed) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        pollfd pfd{device.WakeFd(), POLLIN, 0};
        const int ready = ::poll(&pfd, pfd.fd >= 0 ? 1 : 0,
                                 static_cast<int>(std::max<long long>(0, wait.count())));
        if (stopRequested != 0) {
            break;
        }
        if (ready > 0) {
            while (frame.ServiceSound(4) && stopRequested == 0) {
            }
        }
        const auto now = Clock::now();
        if (now >= nextTick) {
            frame.Tick();
            nextTick += period;
            if (now - nextTick > 10 * period) {
                nextTick = now + period;  // the machine was suspended: no catching up
            }
        }
        if (frame.SoundState() == kSoundOff && now >= nextRetry) {
            frame.Sound().Receive();
            if (frame.SoundState() != kSoundOff) {
                std::fprintf(stderr, "varkona-cli listen: sound device open, listening\n");
            }
            nextRetry = now + std::chrono::seconds(2);
        }
        outputFailed = !ui.Flush();
    }
    frame.StopSound();
    if (!ui.Finish() || outputFailed) {
        return Fail(kName, "cannot write the text to standard output");
    }
    return 0;
}

const CliCommandRegistrar kRegistrar({kName, "decode live audio from a sound device", &Run});

}  // namespace

}  // namespace varkona::cli
