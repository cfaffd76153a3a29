// varkona-cli decode: decodes a recording with the receive channels.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/AudioFile.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/Cp1252.h"
#include "cli/ModeOption.h"
#include "modem/ModemEngine.h"

namespace varkona::cli {

namespace {

constexpr std::string_view kName = "decode";
constexpr std::size_t kBlockSamples = 512;
constexpr int kModemMinRate = 7000;
constexpr int kModemMaxRate = 12000;
constexpr int kModemRate = 11025;

void PrintHelp() {
    std::printf(
        "Usage: varkona-cli decode --mode MODE --freq HZ [--freq-b HZ] [--inverted]\n"
        "                          IN.wav|-\n"
        "\n"
        "Decodes a recording (any format libsndfile reads; '-' reads standard input)\n"
        "with receive channel A tuned to --freq and, with --freq-b, channel B as well,\n"
        "and prints the text as it is decoded. With two channels every line starts\n"
        "with \"A: \" or \"B: \". Recordings outside %d..%d samples per second are\n"
        "converted to %d first; several channels are mixed to one.\n"
        "\n"
        "Options:\n"
        "  --mode MODE     bpsk31, bpsk63 or qpsk31\n"
        "  --freq HZ       audio frequency of channel A\n"
        "  --freq-b HZ     audio frequency of channel B\n"
        "  --inverted      QPSK31 with the sideband-inverted symbol map\n"
        "  --help          show this help\n"
        "\n"
        "Text is printed as UTF-8; received CR LF line ends become line feeds.\n",
        kModemMinRate, kModemMaxRate, kModemRate);
}

// Prints what the engine hands to the receive views on standard output.
class StdoutText : public ReceiveTextTarget {
public:
    explicit StdoutText(bool labelled) : labelled_(labelled) {}

    bool ViewHasFocus(int) const override { return false; }
    void WriteReceiveLog(std::uint8_t) override {}
    void AppendToView(int view, std::uint8_t code) override {
        if (code == '\n' && lastWasCr_ && view == lastView_) {
            lastWasCr_ = false;  // the LF of a CR LF pair
            return;
        }
        lastWasCr_ = code == '\r';
        const bool newline = code == '\r' || code == '\n';
        if (!newline && code != '\t' && (code < 0x20 || code == 0x7F)) {
            return;  // other control characters do not print
        }
        if (labelled_ && (view != lastView_ || atLineStart_)) {
            if (!atLineStart_) {
                out_.push_back('\n');
            }
            out_ += view == 0 ? "A: " : "B: ";
        }
        lastView_ = view;
        if (newline) {
            out_.push_back('\n');
            atLineStart_ = true;
            return;
        }
        atLineStart_ = false;
        AppendCp1252AsUtf8(code, out_);
    }

    // Writes what was collected; false when standard output failed.
    bool Flush() {
        if (out_.empty()) {
            return true;
        }
        const bool ok = std::fwrite(out_.data(), 1, out_.size(), stdout) == out_.size() &&
                        std::fflush(stdout) == 0;
        out_.clear();
        return ok;
    }

private:
    bool labelled_;
    std::string out_;
    int lastView_ = -1;
    bool lastWasCr_ = false;
    bool atLineStart_ = true;
};

int Usage(std::string_view message) {
    return Fail(kName, std::string(message) + " (try --help)", 2);
}

int Run(int argc, char** argv) {
    static constexpr std::array<OptionSpec, 5> kSpecs = {
        {{"mode", true}, {"freq", true}, {"freq-b", true}, {"inverted", false}, {"help", false}}};
    std::string error;
    const auto options = ParseOptions(argc, argv, kSpecs, error);
    if (!options) {
        return Usage(error);
    }
    if (options->Has("help")) {
        PrintHelp();
        return 0;
    }
    const std::string* modeName = options->Value("mode");
    if (modeName == nullptr) {
        return Usage("--mode is required");
    }
    const auto mode = FindMode(*modeName);
    if (!mode) {
        return Usage("unknown mode '" + *modeName + "' (use " + std::string(ModeNames()) + ")");
    }
    const std::string* freqText = options->Value("freq");
    if (freqText == nullptr) {
        return Usage("--freq is required");
    }
    const auto freqA = ParseNumber(*freqText);
    if (!freqA) {
        return Usage("--freq '" + *freqText + "' is not a number");
    }
    std::optional<double> freqB;
    if (const std::string* b = options->Value("freq-b")) {
        freqB = ParseNumber(*b);
        if (!freqB) {
            return Usage("--freq-b '" + *b + "' is not a number");
        }
    }
    if (options->positional.size() != 1) {
        return Usage(options->positional.empty() ? "the input file IN.wav (or -) is missing"
                                                 : "give one input file");
    }
    AudioReader reader;
    if (!reader.Open(options->positional[0], kModemMinRate, kModemMaxRate, kModemRate, error)) {
        return Fail(kName, error);
    }
    for (const double f : {*freqA, freqB.value_or(*freqA)}) {
        if (const std::string reason = CheckFrequency(f, reader.Rate(), mode->baud);
            !reason.empty()) {
            return Usage(reason);
        }
    }

    ModemSettings settings;
    settings.sampleRate = reader.Rate();
    settings.mode = mode->mode;
    settings.inverted = options->Has("inverted");
    settings.lastFrequency = *freqA;
    settings.dual = freqB.has_value();
    ModemEngine engine(settings);
    engine.SelectMode(mode->mode);
    if (freqB) {
        engine.SetChannelFrequency(1, static_cast<float>(*freqB), kTuneReceive);
    }
    StdoutText text(freqB.has_value());
    engine.SetReceiveText(&text);

    // The receivers run on half a second of silence first, as they would have
    // before the recording started, so that a recording which starts with a
    // signal's lead-in does not decode a stray character.
    std::array<std::int16_t, kBlockSamples> block{};
    for (int n = 0; n < reader.Rate() / 2; n += static_cast<int>(kBlockSamples)) {
        engine.ProcessBlock(block, 3);
    }
    engine.TransferDecodedText(TransferEvent::CaptureBlock);
    text.Flush();
    for (;;) {
        const std::size_t n = reader.Read(block);
        if (n == 0) {
            break;
        }
        engine.ProcessBlock({block.data(), n}, 3);
        engine.TransferDecodedText(TransferEvent::CaptureBlock);
        if (!text.Flush()) {
            return Fail(kName, "cannot write the text to standard output");
        }
    }
    return 0;
}

const CliCommandRegistrar kRegistrar({kName, "decode a BPSK31, BPSK63 or QPSK31 recording", &Run});

}  // namespace

}  // namespace varkona::cli
