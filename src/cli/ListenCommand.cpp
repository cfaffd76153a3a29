// varkona-cli listen: decodes live audio from a sound device to standard
// output through the same main-frame logic the window uses, until Ctrl+C.

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/StationFrequency.h"
#include "audio/SoundDeviceMatch.h"
#include "audio/SoundEngine.h"
#include "audio/devices/SoundSystem.h"
#include "banddecoder/BandActivity.h"
#include "cli/BandPrinter.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/FrameRun.h"
#include "cli/ModeOption.h"
#include "cli/OtherProgramsRun.h"
#include "cli/ReportOptions.h"
#include "cli/StationOptions.h"
#include "cli/TextFrameUi.h"
#include "otherprograms/DecodeForwarders.h"

namespace varkona::cli {

namespace {

constexpr std::string_view kName = "listen";

// Written by the signal handler and read by the loop in Run. The type makes the write indivisible,
// and volatile makes the loop read it afresh.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, since few functions may be called from a signal handler; stopping the sound
// and printing are left to Run.
void OnStopSignal(int) {
    stopRequested = 1;
}

// The limits come from the constants that Run checks against, so the text cannot drift from them.
// The arguments must stay in the order of the placeholders.
void PrintHelp() {
    std::printf(
        "Usage: varkona-cli listen [--device NAME] --mode MODE --freq HZ [OPTIONS]\n"
        "       varkona-cli listen [--device NAME] --all [--json] [--max-signals N] [OPTIONS]\n"
        "\n"
        "Decodes live audio from a sound device and prints the text as it is\n"
        "decoded, until interrupted (Ctrl+C). The squelch and the automatic\n"
        "frequency control step every 300 ms, as in the window.\n"
        "\n"
        "Options:\n"
        "  --device NAME   capture device: its stable name or description as\n"
        "                  `varkona-cli devices` lists it, or a part of either that\n"
        "                  fits one device only (default: the system's preferred device)\n"
        "%s"
        "  --rate HZ       sample rate, %d to %d (default %d)\n"
        "  --all           decode every BPSK31, BPSK63 and QPSK31 signal on the band\n"
        "                  instead of the channels (no --mode or --freq), printed as\n"
        "                  `varkona-cli decode --all` prints them; the stations heard\n"
        "                  come when it is interrupted\n"
        "  --json          with --all: one JSON object per line\n"
        "  --max-signals N with --all: signals decoded at once, 1 to 200 (default 40)\n"
        "%s"
        "                  (with --all: a decode for each station heard)\n"
        "%s%s"
        "  --help          show this help\n"
        "\n"
        "Without a sound device the command says so and waits for one; when the\n"
        "device goes away it says so and resumes when the device is back.\n",
        FrameRunHelp().c_str(), kMinSampleRate, kMaxSampleRate, kDefaultSampleRate, kWsjtxUdpHelp,
        StationHelp().c_str(), ReportHelp().c_str());
}

int Usage(std::string_view message) {
    return Fail(kName, std::string(message) + " (try --help)", 2);
}

// Reads the options, connects the device, the frame and the listeners, then runs a single loop
// until a signal arrives or a write fails. The cleanup after the loop follows the path of the
// data, so that late text still gets through.
int Run(int argc, char** argv) {
    std::vector<OptionSpec> specs(kFrameRunSpecs.begin(), kFrameRunSpecs.end());
    specs.push_back({"device", true});
    specs.push_back({"rate", true});
    specs.push_back({"all", false});
    specs.push_back({"json", false});
    specs.push_back({"max-signals", true});
    specs.push_back(kWsjtxUdpSpec);
    specs.push_back({"help", false});
    specs.insert(specs.end(), kStationSpecs.begin(), kStationSpecs.end());
    specs.insert(specs.end(), kReportSpecs.begin(), kReportSpecs.end());
    std::string error;
    const auto options = ParseOptions(argc, argv, specs, error);
    if (!options) {
        return Usage(error);
    }
    if (options->Has("help")) {
        PrintHelp();
        return 0;
    }
    StationRunOptions station;
    ReportRunOptions report;
    if (error = ReadReportOptions(*options, station, report); !error.empty()) {
        return Usage(error);
    }
    if (!options->positional.empty()) {
        return Usage("unexpected argument '" + options->positional[0] + "'");
    }
    const bool all = options->Has("all");
    int maxSignals = 40;
    FrameRunOptions run;
    if (all) {
        // These options belong to the channels, which --all does not print. The squelch is not in
        // the list because it is accepted with --all and read below.
        for (const char* other : {"mode", "freq", "freq-b", "inverted", "afc", "receiver"}) {
            if (options->Has(other)) {
                return Usage(std::string("--") + other + " does not go with --all");
            }
        }
        if (const std::string* n = options->Value("max-signals")) {
            const auto v = ParseNumber(*n);
            if (!v || *v < 1 || *v > 200 || *v != static_cast<int>(*v)) {
                return Usage("--max-signals takes 1 to 200, not '" + *n + "'");
            }
            maxSignals = static_cast<int>(*v);
        }
        // The channels run as they would in the window, their text unused.
        run.mode = *FindMode("bpsk31");
        run.frequency = 1000.0;
        // ReadFrameRunOptions would insist on --mode and --freq, so it is bypassed with --all and
        // the squelch is read here with the same limits.
        if (const std::string* q = options->Value("squelch")) {
            const auto v = ParseNumber(*q);
            if (!v || *v < 0 || *v > 31 || *v != static_cast<int>(*v)) {
                return Usage("--squelch takes a threshold 0 to 31, not '" + *q + "'");
            }
            run.squelch = static_cast<int>(*v);
        }
    } else if (options->Has("json") || options->Has("max-signals") || options->Has("wsjtx-udp")) {
        // Names one option even if several were given: json before max-signals before wsjtx-udp.
        return Usage(std::string("--") +
                     (options->Has("json")
                          ? "json"
                          : (options->Has("max-signals") ? "max-signals" : "wsjtx-udp")) +
                     " goes with --all");
    } else if (error = ReadFrameRunOptions(*options, run); !error.empty()) {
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
    // Has to wait until the rate is final. With --all the fixed 1000 Hz goes through the same
    // check.
    if (error = CheckFrameRunFrequencies(run, rate); !error.empty()) {
        return Usage(error);
    }

    // Locals are destroyed in reverse order, so the device declared here outlives the frame that
    // uses it.
    const auto devicePtr = MakeSoundDevice();
    SoundDevice& device = *devicePtr;
    int deviceId = kPreferredSoundDevice;
    std::string deviceName;
    if (const std::string* wanted = options->Value("device")) {
        const auto inputs = device.InputDevices();
        std::vector<std::string> candidates;
        // When there is no single match, candidates tells the two cases apart: empty if nothing
        // fits, otherwise the devices that do.
        const auto id = MatchSoundDevice(inputs, *wanted, &candidates);
        if (!id) {
            std::string list;
            for (const auto& c : candidates) {
                list += "\n  " + c;
            }
            // Nothing fits, so every input is listed, with its name in brackets where that differs
            // from the description.
            if (candidates.empty()) {
                for (const auto& e : inputs) {
                    list += "\n  " + e.description +
                            (e.name == e.description ? std::string() : " [" + e.name + "]");
                }
            }
            return Fail(kName,
                        "no single input device matches '" + *wanted + "'" +
                            (inputs.empty()       ? std::string(" (no sound devices found)")
                             : candidates.empty() ? "; the inputs are:" + list
                                                  : "; it fits several:" + list),
                        2);
        }
        deviceId = *id;
        // The id is an index into the list read above. The name is kept as well, because a
        // position in the list can change.
        deviceName = inputs[static_cast<std::size_t>(*id)].name;
    }

    // With --all the channels' text is not shown: it goes nowhere.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> discard(
        all ? std::fopen("/dev/null", "w") : nullptr, &std::fclose);
    // Without --all the pointer is null on purpose, and unique_ptr does not call fclose for null.
    if (all && !discard) {
        return Fail(kName, "cannot open /dev/null");
    }
    // Declared after discard, so the file stays open for as long as ui can write to it.
    TextFrameUi ui(run.frequencyB.has_value(), all ? discard.get() : stdout);
    MainFrameOptions frameOptions = FrameOptionsFor(run, rate);
    // Adds to the callback from FrameOptionsFor instead of replacing it. The capture copies the
    // old callback before the assignment overwrites it, and the old one runs first.
    frameOptions.adjustSettings = [adjust = frameOptions.adjustSettings,
                                   deviceId](MainSettings& s) {
        adjust(s);
        s.mixerDevice = deviceId;
        s.mixerDeviceOut = kPreferredSoundDevice;
    };
    ApplyStationOptions(station, frameOptions);
    MainFrameLogic frame(ui, device, nullptr, frameOptions);
    // The device by its name: found again wherever it is listed after a
    // reconnection.
    frame.Sound().SetDeviceNames(deviceName, std::string());
    frame.Sound().SetDeviceWatch([](SoundEngine::DeviceEvent e) {
        std::fputs(e == SoundEngine::DeviceEvent::Lost
                       ? "varkona-cli listen: the sound device went away; waiting for it\n"
                       : "varkona-cli listen: sound device back, listening\n",
                   stderr);
    });
    TuneFromRunOptions(frame, run);
    BandPrinter printer(stdout, options->Has("json"));
    // There are two levels here: others is empty when the options are wrong, while *others can be
    // null when there is no program to tell. That is why the code below tests *others before each
    // use.
    auto others = CliOtherPrograms::Make(*options, OtherProgramsSettings{}, error);
    if (!others) {
        return Usage(error);
    }
    // The lambda dereferences *others, so forward may receive decodes only when a session exists;
    // it joins the chain below only in that case.
    BandDecodeForward forward(
        [&others](const DecodeReport& report) { (*others)->Session().Decoded(report); },
        UnixMillisNow, &printer);
    if (*others) {
        StationStatus status;
        status.mode = "PSK31";
        (*others)->Start(status);
    }
    // Asks the station at each call instead of fixing a value now, so the printed frequencies
    // follow the dial.
    printer.SetRf([&frame](double audioHz) { return frame.Station().RfHz(audioHz); });
    // The listeners form a chain: the band hands its events to reports, whose next link is forward
    // or the printer, and forward in turn holds the printer. The cast gives both arms of the
    // conditional the common base type.
    ReportListener reports(report, frame.Station(),
                           *others ? static_cast<BandDecoderListener&>(forward) : printer);
    printer.SetLineSink([&reports](const BandSignalInfo& info, double, const std::string& text) {
        reports.Line(info, text);
    });
    // The limit and the listener are set before Open, so that decoding starts with both in place.
    if (all) {
        frame.Band().SetMaxSignals(maxSignals);
        frame.Band().SetForward(&reports);
        frame.Band().Open(rate);
    }

    // Installed before the sound starts, so that from here on Ctrl+C leads to the cleanup below. A
    // signal also ends a waiting poll early, and the loop sees the flag at once.
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    frame.StartSound();
    frame.Tick();  // the first tick applies the mode
    // Not a failure: the loop tries again every two seconds.
    if (frame.SoundState() == SoundState::Off) {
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
    // The radio's state, said once on each change ("no rig" / back).
    std::optional<bool> rigUp;
    while (stopRequested == 0 && !outputFailed) {
        // Negative when the loop runs late. It is raised to 0 below, because poll takes a negative
        // timeout as a wait without end.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        pollfd pfd{device.WakeFd(), POLLIN, 0};
        // With a negative descriptor poll watches nothing and serves as a plain timer for the next
        // tick.
        const int ready = ::poll(&pfd, pfd.fd >= 0 ? 1 : 0,
                                 static_cast<int>(std::max<long long>(0, wait.count())));
        if (stopRequested != 0) {
            break;
        }
        if (ready > 0) {
            // The condition does the work, repeating until ServiceSound returns false. The flag is
            // tested in each round so that a steady flow of audio cannot hold up Ctrl+C.
            while (frame.ServiceSound(4) && stopRequested == 0) {
            }
        }
        const auto now = Clock::now();
        if (now >= nextTick) {
            frame.Tick();
            const StationFrequency& st = frame.Station();
            // An empty rigUp differs from both true and false, so the first known state is printed
            // too. Until the rig has been read there is no state to tell.
            if (st.Source() == DialSource::Rig && st.RigError() != "not read yet" &&
                rigUp != st.RigConnected()) {
                rigUp = st.RigConnected();
                std::fprintf(stderr, "varkona-cli listen: %s%s\n",
                             *rigUp ? ("rig " + st.StatusText()).c_str() : "no rig: ",
                             *rigUp ? "" : st.RigError().c_str());
            }
            // Counts from the planned time, not from now, so delays do not add up: with a period
            // of 300 ms, a tick due at 300 and served at 320 is followed by one due at 600.
            nextTick += period;
            // A lag of up to ten periods is made up by ticks in quick succession; a longer one
            // restarts the schedule.
            if (now - nextTick > 10 * period) {
                nextTick = now + period;  // the machine was suspended: no catching up
            }
        }
        if (frame.SoundState() == SoundState::Off && now >= nextRetry) {
            frame.Sound().Receive();
            if (frame.SoundState() != SoundState::Off) {
                std::fprintf(stderr, "varkona-cli listen: sound device open, listening\n");
            }
            // Set after success as well as failure, so a device that drops out again at once is
            // not reopened in a tight loop.
            nextRetry = now + std::chrono::seconds(2);
        }
        if (*others) {
            (*others)->Pump();
        }
        if (all) {
            if (BandDecoder* decoder = frame.Band().Decoder()) {
                printer.Poll(*decoder);
            }
            reports.Step();
            // With --all this text goes to /dev/null, so its result does not count; the printer
            // decides whether standard output still works.
            ui.Flush();
            outputFailed = !printer.Ok();
        } else {
            outputFailed = !ui.Flush();
        }
    }
    // The sound stops first so that no new audio arrives, then the decoder finishes what it holds,
    // and only then does the printer write its closing output.
    frame.StopSound();
    if (BandDecoder* decoder = all ? frame.Band().Decoder() : nullptr) {
        decoder->Finish();
        printer.Finish(*decoder);
        outputFailed = outputFailed || !printer.Ok();
    }
    if (*others) {
        (*others)->Finish();
    }
    // Comes after the printer has finished, because lines still printed there reach reports
    // through the line sink.
    reports.Step(true);
    // The sink refers to reports, which is destroyed before the printer, so it is detached here.
    printer.SetLineSink({});
    if (reports.Spotting() || reports.Publishing()) {
        std::fprintf(stderr, "varkona-cli listen: %s\n", reports.Summary().c_str());
    }
    // With --all the ui is not asked, since its text was thrown away. A write that failed inside
    // the loop ends here too and gives an error status.
    if ((!all && !ui.Finish()) || outputFailed) {
        return Fail(kName, "cannot write the text to standard output");
    }
    return 0;
}

const CliCommandRegistrar kRegistrar({kName, "decode live audio from a sound device", &Run});

}  // namespace

}  // namespace varkona::cli
