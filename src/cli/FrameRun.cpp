/*
 * Turns the channel, squelch and receiver options of a command line into settings for the main
 * frame. ReadFrameRunOptions fills a FrameRunOptions, CheckFrameRunFrequencies tests its
 * frequencies once the sample rate is settled, FrameOptionsFor wraps it in a settings callback for
 * building the frame, and TuneFromRunOptions applies the rest to the finished frame. Errors come
 * back as strings, with empty meaning success, so the caller chooses how to print them.
 */
#include "cli/FrameRun.h"
#include "modem/ModemEngine.h"

namespace varkona::cli {

std::string FrameRunHelp() {
    return "  --mode MODE     " + std::string(ModeNames()) +
           "\n"
           "  --freq HZ       audio frequency of channel A\n"
           "  --freq-b HZ     also decode channel B there (lines start with \"A: \" / \"B: \")\n"
           "  --inverted      QPSK31 with the sideband-inverted symbol map\n"
           "  --afc on|off    automatic frequency control (default on)\n"
           "  --squelch N     hold text back while the signal quality is below\n"
           "                  threshold N (0-31; higher opens more easily)\n"
           "  --receiver standard|weak\n"
           "                  PSK receiver for BPSK31, BPSK63 and QPSK31: the weak-signal\n"
           "                  one (the default) or the standard fixed-point one\n";
}

// Stops at the first error, so run can be partly filled when the result is not empty. An optional
// value that was not given leaves its field as the caller set it.
std::string ReadFrameRunOptions(const ParsedOptions& parsed, FrameRunOptions& run) {
    const std::string* modeName = parsed.Value("mode");
    if (modeName == nullptr) {
        return "--mode is required";
    }
    const auto mode = FindMode(*modeName);
    if (!mode) {
        return "unknown mode '" + *modeName + "' (use " + std::string(ModeNames()) + ")";
    }
    run.mode = *mode;
    run.inverted = parsed.Has("inverted");
    const std::string* freq = parsed.Value("freq");
    if (freq == nullptr) {
        return "--freq is required";
    }
    const auto a = ParseNumber(*freq);
    if (!a) {
        return "--freq '" + *freq + "' is not a number";
    }
    run.frequency = *a;
    if (const std::string* b = parsed.Value("freq-b")) {
        // Stored before the test: a text that is no number leaves the optional empty, which the
        // next line looks for.
        run.frequencyB = ParseNumber(*b);
        if (!run.frequencyB) {
            return "--freq-b '" + *b + "' is not a number";
        }
    }
    if (const std::string* afc = parsed.Value("afc")) {
        if (*afc != "on" && *afc != "off") {
            return "--afc takes on or off, not '" + *afc + "'";
        }
        run.afc = *afc == "on";
    }
    if (const std::string* sq = parsed.Value("squelch")) {
        const auto n = ParseNumber(*sq);
        // Comparing with the cast value refuses fractions: 12.5 becomes 12 and differs. The range
        // is tested first, so a value such as 1e20 is refused without being converted.
        if (!n || *n < 0 || *n > 31 || *n != static_cast<int>(*n)) {
            return "--squelch takes a threshold from 0 to 31, not '" + *sq + "'";
        }
        run.squelch = static_cast<int>(*n);
    }
    if (const std::string* r = parsed.Value("receiver")) {
        if (*r == "standard") {
            run.receiver = PskReceiverKind::Standard;
        } else if (*r == "weak") {
            run.receiver = PskReceiverKind::Weak;
        } else {
            return "--receiver takes standard or weak, not '" + *r + "'";
        }
    }
    return {};
}

std::string CheckFrameRunFrequencies(const FrameRunOptions& run, int rate) {
    // Without channel B, channel A's frequency stands in for it, so one loop serves both cases.
    for (const double f : {run.frequency, run.frequencyB.value_or(run.frequency)}) {
        if (std::string reason = CheckFrequency(f, rate, run.mode.baud); !reason.empty()) {
            return reason;
        }
    }
    return {};
}

MainFrameOptions FrameOptionsFor(const FrameRunOptions& run, int rate) {
    MainFrameOptions o;
    o.transientSettings = true;
    // Captures copies, because the callback can run after this function has returned.
    o.adjustSettings = [run, rate](MainSettings& s) {
        s.mode = ModeNumber(run.mode.mode);
        s.invQpsk = run.inverted;
        s.lastFq = static_cast<float>(run.frequency);
        s.secondRxChannel = run.frequencyB.has_value();
        s.afc = run.afc;
        s.squelch = run.squelch.has_value();
        if (run.squelch) {
            s.sqThreshold = *run.squelch;
        }
        s.soundSampleRate = rate;
        s.rxLogOpen = false;
    };
    return o;
}

void TuneFromRunOptions(MainFrameLogic& frame, const FrameRunOptions& run) {
    if (run.frequencyB) {
        // Channels count from zero here, so 1 is channel B. Channel A went in through lastFq.
        frame.TuneChannel(1, *run.frequencyB);
    }
    if (run.receiver) {
        frame.Modem().SetPskReceiver(*run.receiver);
    }
}

}  // namespace varkona::cli
