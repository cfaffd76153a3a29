// varkona-cli decode: decodes a recording through the main frame, as the
// window would have decoded it live.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/StationFrequency.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "banddecoder/BandDecoder.h"
#include "cli/AudioFile.h"
#include "cli/BandPrinter.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/FrameRun.h"
#include "cli/OtherProgramsRun.h"
#include "cli/PushedSoundDevice.h"
#include "cli/ReportOptions.h"
#include "cli/StationOptions.h"
#include "cli/TextFrameUi.h"
#include "otherprograms/DecodeForwarders.h"

namespace varkona::cli {

namespace {

constexpr std::string_view kName = "decode";
// Both paths read the recording in blocks of this size. In the frame path a shorter read is taken
// as the end of the recording.
constexpr std::size_t kBlockSamples = kCaptureBlockSamples;

// The arguments must follow the order of the placeholders: three sample rates, then the help of
// the frame options, the --wsjtx-udp option, the station options and the report options. The
// temporary strings behind c_str() live until printf returns.
void PrintHelp() {
    std::printf(
        "Usage: varkona-cli decode --mode MODE --freq HZ [OPTIONS] IN.wav|-\n"
        "       varkona-cli decode --all [--json] [--max-signals N] [--squelch N]\n"
        "                          [--wsjtx-udp HOST:PORT] IN.wav|-\n"
        "\n"
        "Decodes a recording (any format libsndfile reads; '-' reads standard input)\n"
        "with receive channel A tuned to --freq and, with --freq-b, channel B as well,\n"
        "and prints the text as it is decoded. The recording runs through the same\n"
        "path as live audio in the window: a spectrum line at every full frame, and\n"
        "the squelch and AFC step every 300 ms of the recording's time. Recordings\n"
        "outside %d..%d samples per second are converted to %d first; several\n"
        "channels are mixed to one.\n"
        "\n"
        "Options:\n"
        "%s"
        "  --replay-at S   at S seconds into the recording, retune channel A to --freq\n"
        "                  and decode the sound history (the last 20 s) again there\n"
        "  --start-freq HZ with --replay-at: where channel A listens until then\n"
        "  --all           decode every BPSK31, BPSK63 and QPSK31 signal between 200\n"
        "                  and 3500 Hz, each with its mode found by itself; prints\n"
        "                  lines \"1234.5 Hz BPSK31  text\" as text is decoded, then the\n"
        "                  stations heard (no --mode or --freq)\n"
        "  --json          with --all: one JSON object per line: {\"t\", \"freq\",\n"
        "                  \"mode\", \"snr\", \"text\"}, and at the end one per station\n"
        "                  heard: {\"heard\", \"freq\", \"mode\", \"t\", \"snr\", \"cq\"}\n"
        "  --max-signals N with --all: signals decoded at once, 1 to 200 (default 40)\n"
        "%s"
        "                  (with --all: a decode for each station heard, as it is heard)\n"
        "%s%s"
        "  --help          show this help\n"
        "\n"
        "Text is printed as UTF-8; received CR LF line ends become line feeds.\n",
        kMinSampleRate, kMaxSampleRate, kDefaultSampleRate, FrameRunHelp().c_str(), kWsjtxUdpHelp,
        StationHelp().c_str(), ReportHelp().c_str());
}

// Bad usage exits with 2; failures while reading or writing call Fail directly and exit with 1.
int Usage(std::string_view message) {
    return Fail(kName, std::string(message) + " (try --help)", 2);
}

// decode --all: every signal of the recording through the band decoder.
int RunAll(const ParsedOptions& options, const StationRunOptions& stationOptions,
           const ReportRunOptions& reportOptions) {
    // These options tune or configure single receive channels, while the band decoder finds
    // frequencies and modes itself. They are refused rather than ignored, so the user learns that
    // they would have no effect.
    for (const char* other :
         {"mode", "freq", "freq-b", "inverted", "afc", "receiver", "replay-at", "start-freq"}) {
        if (options.Has(other)) {
            return Usage(std::string("--") + other + " does not go with --all");
        }
    }
    BandDecoderSettings settings;
    if (const std::string* n = options.Value("max-signals")) {
        const auto v = ParseNumber(*n);
        // The range is tested before the cast, so the conversion to int cannot overflow. A
        // fraction fails the last test: 40.5 becomes 40, which differs.
        if (!v || *v < 1 || *v > 200 || *v != static_cast<int>(*v)) {
            return Usage("--max-signals takes 1 to 200, not '" + *n + "'");
        }
        settings.maxSignals = static_cast<int>(*v);
    }
    // Here --squelch is a bare whole-number threshold from 0 to 31, checked in the same order as
    // --max-signals.
    if (const std::string* q = options.Value("squelch")) {
        const auto v = ParseNumber(*q);
        if (!v || *v < 0 || *v > 31 || *v != static_cast<int>(*v)) {
            return Usage("--squelch takes a threshold 0 to 31, not '" + *q + "'");
        }
        settings.squelch.threshold = static_cast<int>(*v);
    }
    if (options.positional.size() != 1) {
        return Usage(options.positional.empty() ? "the input file IN.wav (or -) is missing"
                                                : "give one input file");
    }
    std::string error;
    AudioReader reader;
    if (!reader.Open(options.positional[0], kMinSampleRate, kMaxSampleRate, kDefaultSampleRate,
                     error)) {
        return Fail(kName, error);
    }
    // Two results are told apart: an empty `others` means the options were wrong, while a filled
    // one may still hold a null pointer, meaning there is no other program to serve. Hence the
    // separate tests of `others` and `*others`.
    auto others = CliOtherPrograms::Make(options, OtherProgramsSettings{}, error);
    if (!others) {
        return Usage(error);
    }
    // The rate is known only once the file is open. The upper band edge is kept 100 Hz below half
    // the rate: at 6000 samples per second that is 3000 - 100 = 2900 Hz, and a lower configured
    // edge stays as it is.
    settings.sampleRate = reader.Rate();
    settings.highHz = std::min(settings.highHz, reader.Rate() / 2.0 - 100.0);
    StationFrequency station;
    StartStation(stationOptions, station, kName);
    BandPrinter printer(stdout, options.Has("json"));
    // The station is polled at every lookup, so a line carries the dial frequency known when it is
    // printed. The lambda holds a reference, so `station` must outlive its use by the printer.
    printer.SetRf([&station](double audioHz) {
        station.Poll();
        return station.RfHz(audioHz);
    });
    // Each station heard goes to the other programs as a decode "off air"
    // (from a recording), stamped with the time it was heard.
    BandDecodeForward forward(
        [&others](const DecodeReport& report) { (*others)->Session().Decoded(report); },
        UnixMillisNow, &printer, true);
    // The decoder reports to `reports`, which is given either `forward`, itself built with the
    // printer, or the printer directly. The lambda in `forward` dereferences `*others`, so
    // `forward` may be used only when that pointer is set.
    ReportListener reports(reportOptions, station,
                           *others ? static_cast<BandDecoderListener&>(forward) : printer);
    // Finished lines travel back from the printer to `reports`, which therefore receives both the
    // decoder's events and the whole lines made from them.
    printer.SetLineSink([&reports](const BandSignalInfo& info, double, const std::string& text) {
        reports.Line(info, text);
    });
    BandDecoder decoder(settings, &reports);
    if (*others) {
        StationStatus status;
        status.mode = "PSK31";
        (*others)->Start(status);
    }
    std::array<std::int16_t, kBlockSamples> block{};
    for (;;) {
        const std::size_t n = reader.Read(block);
        if (n == 0) {
            break;
        }
        decoder.Process({block.data(), n});
        // Polling after every block lets the printer close lines of signals that have gone quiet,
        // even when the decoder delivers no new text.
        printer.Poll(decoder);
        if (*others) {
            (*others)->Pump();
        }
        if (!printer.Ok()) {
            return Fail(kName, "cannot write the text to standard output");
        }
    }
    // The order matters: the decoder finishes first, then the printer writes its open lines, and
    // these still reach `reports` through the line sink. Only after the last reports.Step is the
    // sink removed.
    decoder.Finish();
    printer.Finish(decoder);
    if (*others) {
        (*others)->Finish();
    }
    reports.Step(true);
    printer.SetLineSink({});
    if (reports.Spotting() || reports.Publishing()) {
        // The summary goes to standard error, so standard output carries only decoded text or
        // JSON.
        std::fprintf(stderr, "varkona-cli decode: %s\n", reports.Summary().c_str());
    }
    if (!printer.Ok()) {
        return Fail(kName, "cannot write the text to standard output");
    }
    return 0;
}

// Parses the options shared by both ways of decoding, then hands --all to RunAll. Otherwise it
// builds a frame on a pushed sound device, feeds it silence and then the recording, and if asked
// retunes channel A on the way.
int Run(int argc, char** argv) {
    std::vector<OptionSpec> specs(kFrameRunSpecs.begin(), kFrameRunSpecs.end());
    specs.push_back({"all", false});
    specs.push_back({"json", false});
    specs.push_back({"max-signals", true});
    specs.push_back({"replay-at", true});
    specs.push_back({"start-freq", true});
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
    // The option readers and frequency checks return a message, and an empty string means success.
    if (error = ReadReportOptions(*options, station, report); !error.empty()) {
        return Usage(error);
    }
    if (options->Has("all")) {
        return RunAll(*options, station, report);
    }
    // The reverse of the check in RunAll: options that only the band decoder uses are refused
    // without --all.
    for (const char* allOnly : {"json", "max-signals", "wsjtx-udp"}) {
        if (options->Has(allOnly)) {
            return Usage(std::string("--") + allOnly + " goes with --all");
        }
    }
    FrameRunOptions run;
    if (error = ReadFrameRunOptions(*options, run); !error.empty()) {
        return Usage(error);
    }
    std::optional<double> replayAt;
    if (const std::string* t = options->Value("replay-at")) {
        replayAt = ParseNumber(*t);
        if (!replayAt || *replayAt < 0) {
            return Usage("--replay-at takes seconds, not '" + *t + "'");
        }
    }
    std::optional<double> startFreq;
    if (const std::string* f = options->Value("start-freq")) {
        if (!replayAt) {
            return Usage("--start-freq goes with --replay-at");
        }
        startFreq = ParseNumber(*f);
        if (!startFreq) {
            return Usage("--start-freq '" + *f + "' is not a number");
        }
    }
    if (options->positional.size() != 1) {
        return Usage(options->positional.empty() ? "the input file IN.wav (or -) is missing"
                                                 : "give one input file");
    }
    AudioReader reader;
    if (!reader.Open(options->positional[0], kMinSampleRate, kMaxSampleRate, kDefaultSampleRate,
                     error)) {
        return Fail(kName, error);
    }
    // Whether a frequency fits depends on the sample rate, so these checks have to wait until the
    // recording is open.
    if (error = CheckFrameRunFrequencies(run, reader.Rate()); !error.empty()) {
        return Usage(error);
    }
    if (startFreq) {
        if (error = CheckFrequency(*startFreq, reader.Rate(), run.mode.baud); !error.empty()) {
            return Usage(error);
        }
    }

    TextFrameUi ui(run.frequencyB.has_value());
    PushedSoundDevice device;
    MainFrameOptions frameOptions = FrameOptionsFor(run, reader.Rate());
    frameOptions.audioClock = true;
    frameOptions.skipWaits = true;
    ApplyStationOptions(station, frameOptions);
    MainFrameLogic frame(ui, device, nullptr, frameOptions);
    TuneFromRunOptions(frame, run);
    // Overrides the channel A frequency just set from --freq; the retune at --replay-at brings
    // --freq back.
    if (startFreq) {
        frame.TuneChannel(0, *startFreq);
    }
    frame.StartSound();
    frame.Tick();  // the first tick applies the mode

    // Pushes one block, services the frame until it has nothing more to do, then flushes the text.
    // The result is false when the text could not be written.
    const auto feed = [&](std::span<const std::int16_t> samples) {
        device.Push(samples);
        while (frame.ServiceSound(kCaptureBufferCount)) {
        }
        return ui.Flush();
    };
    // Half a second of silence first, as the receivers would have heard
    // before the recording started, so that a recording which starts with a
    // signal's lead-in does not decode a stray character.
    std::array<std::int16_t, kBlockSamples> block{};
    const std::uint64_t leadIn = static_cast<std::uint64_t>(reader.Rate()) / 2;
    // `block` is still all zeros here, which makes it the silence. Whole blocks are fed, so the
    // count may end somewhat past `leadIn`.
    while (frame.CapturedSamples() < leadIn) {
        feed(block);
    }
    // The capture position of the retune; never reached without --replay-at.
    // A time beyond any recording is never reached (and must not overflow).
    std::uint64_t replaySample = UINT64_MAX;
    // Capture positions include the lead-in. At 8000 samples per second, --replay-at 2.5 gives
    // 4000 + 20000 = 24000. The limit of 1e18 keeps both the conversion and the sum within 64
    // bits.
    if (replayAt) {
        const double at = *replayAt * reader.Rate();
        if (at < 1e18) {
            replaySample = leadIn + static_cast<std::uint64_t>(at);
        }
    }
    bool replayed = false;
    for (;;) {
        const std::size_t n = reader.Read(block);
        if (n == 0) {
            break;
        }
        // Only the samples actually read are pushed, since the rest of `block` still holds older
        // audio. End() then tells the device that no more follows, and the loop services what is
        // left.
        if (n < kBlockSamples) {
            device.Push({block.data(), n});
            device.End();
            while (frame.ServiceSound(kCaptureBufferCount)) {
            }
        } else if (!feed(block)) {
            return Fail(kName, "cannot write the text to standard output");
        }
        // Checked after each block, so the retune comes at the first block end at or past the
        // wanted position, and only once. The `true` asks for the sound history to be decoded
        // again at the new frequency.
        if (!replayed && frame.CapturedSamples() >= replaySample) {
            frame.TuneChannel(0, run.frequency, true);
            replayed = true;
        }
    }
    // Let a replay asked for near the end run to completion.
    for (int i = 0; replayed && frame.History().ReplayPending(0) && i < 1000; ++i) {
        feed(std::array<std::int16_t, kBlockSamples>{});
    }
    frame.StopSound();
    // Not an error: the text decoded so far stands and the exit code stays 0. The lead-in is
    // subtracted so that the time shown counts from the start of the recording.
    if (replayAt && !replayed) {
        std::fprintf(stderr,
                     "varkona-cli decode: the recording ends at %.1f s, before --replay-at\n",
                     static_cast<double>(frame.CapturedSamples() - leadIn) / reader.Rate());
    }
    if (!ui.Finish()) {
        return Fail(kName, "cannot write the text to standard output");
    }
    return 0;
}

// Constructing this object at program start adds the command to the table; no other code has to
// name it.
const CliCommandRegistrar kRegistrar({kName, "decode a PSK, FSK or PACTOR recording", &Run});

}  // namespace

}  // namespace varkona::cli
