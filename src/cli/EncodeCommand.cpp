// varkona-cli encode: sends text through the transmitter into a WAV file.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "base/AirText.h"
#include "base/AppPaths.h"
#include "cli/AudioFile.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/ModeOption.h"
#include "modem/ModemEngine.h"

namespace varkona::cli {

namespace {

// A line feed not preceded by a carriage return becomes CR LF, the line end
// sent on the air.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    char previous = '\0';
    for (const char c : text) {
        if (c == '\n' && previous != '\r') {
            out.push_back('\r');
        }
        out.push_back(c);
        previous = c;
    }
    return out;
}

// The code point of the UTF-8 sequence at text[i] and its length; nullopt
// for a byte that starts no valid sequence (taken as a byte on the air).
std::optional<std::pair<char32_t, std::size_t>> DecodeUtf8(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    if (len == 0 || i + len > text.size() || !IsValidUtf8(text.substr(i, len))) {
        return std::nullopt;
    }
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    return std::pair{cp, len};
}

// UTF-8 text as the transmitter will send it. A character that has no byte
// on the air is sent as '?', and the copyright sign, whose byte is the
// transmitter's end-and-clear code and would cut the text short there, is
// spelled "(c)". Each such character is named once on stderr.
std::string TextForTheAir(std::string_view utf8, const char* what) {
    std::string air;
    air.reserve(utf8.size());
    std::map<std::string, std::string> said;  // character -> what was sent instead
    for (std::size_t i = 0; i < utf8.size();) {
        const auto decoded = DecodeUtf8(utf8, i);
        const std::size_t len = decoded ? decoded->second : 1;
        const int byte = decoded ? AirByte(decoded->first) : static_cast<unsigned char>(utf8[i]);
        const std::string shown(utf8.substr(i, len));
        if (byte < 0) {
            air += '?';
            said.emplace(shown, "'?' (it has no character on the air)");
        } else if (byte == Transmitter::kEndClearCode) {
            air += "(c)";
            said.emplace(shown, "\"(c)\" (its byte would end the transmission)");
        } else {
            air += static_cast<char>(byte);
        }
        i += len;
    }
    for (const auto& [character, instead] : said) {
        std::fprintf(stderr, "varkona-cli encode: %s: '%s' sent as %s\n", what, character.c_str(),
                     instead.c_str());
    }
    return air;
}

// The output file is written beside itself under a temporary name and renamed
// over the old one only when complete, so a full disk or a failure leaves the
// old file as it was. A path that names no regular file (standard output, a
// FIFO, a device) is written directly.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path) {
        struct stat st {};
        const std::filesystem::path target = FollowLinks(path);
        const bool exists = ::stat(target.c_str(), &st) == 0;
        if (path == "-" || (exists && !S_ISREG(st.st_mode))) {
            writePath_ = path;
            return;
        }
        std::string tmpl = target.string() + ".XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) {
            writePath_ = path;  // no room for a temporary beside it: Open reports the error
            return;
        }
        mode_t mode = exists ? (st.st_mode & 07777) : 0666;
        if (!exists) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        ::fchmod(fd, mode);
        ::close(fd);
        target_ = target;
        writePath_ = tmpl;
    }
    ~OutputFile() {
        if (!target_.empty() && !done_) {
            ::unlink(writePath_.c_str());
        }
    }
    const std::string& WritePath() const { return writePath_; }
    // Puts the finished file in place; false with the reason otherwise.
    bool Commit(std::string& error) {
        done_ = true;
        if (target_.empty()) {
            return true;
        }
        if (::rename(writePath_.c_str(), target_.c_str()) != 0) {
            error = "cannot write '" + path_ + "': " + std::strerror(errno);
            ::unlink(writePath_.c_str());
            return false;
        }
        return true;
    }
    // Removes the temporary file (the old file, if any, stays). A file
    // written directly is left alone: it is no file of ours to remove.
    void Abandon() {
        done_ = true;
        if (!target_.empty()) {
            ::unlink(writePath_.c_str());
        }
    }

private:
    std::string path_;
    std::filesystem::path target_;
    std::string writePath_;
    bool done_ = false;
};

constexpr std::string_view kName = "encode";
constexpr int kMinRate = 7000;
constexpr int kMaxRate = 48000;

void PrintHelp() {
    std::printf(
        "Usage: varkona-cli encode --mode MODE --freq HZ [--inverted] [--rate HZ]\n"
        "                          [--cwid TEXT] (--text TEXT | --file FILE | -) OUT.wav\n"
        "\n"
        "Sends text the way the transmitter sends it on the air and writes the audio\n"
        "to OUT.wav (16-bit mono PCM): 4 symbols of rising carrier, 36 reversals,\n"
        "the text, 10 reversals, 36 symbols of carrier, a ramp down and silence.\n"
        "\n"
        "Options:\n"
        "  --mode MODE     bpsk31, bpsk63, qpsk31, fsk31 or fsk63\n"
        "  --freq HZ       audio frequency of the signal (for example 1000)\n"
        "  --inverted      QPSK31 with the sideband-inverted symbol map\n"
        "  --rate HZ       sample rate of OUT.wav, %d to %d (default 11025)\n"
        "  --cwid TEXT     end with a CW identification sending TEXT in Morse\n"
        "  --text TEXT     the text to send\n"
        "  --file FILE     send the text in FILE\n"
        "  -               send the text read from standard input\n"
        "  --help          show this help\n"
        "\n"
        "OUT.wav '-' writes the WAV file to standard output, e.g. into\n"
        "`varkona-cli decode ... -` (with the text from standard input: - -).\n"
        "\n"
        "Text is read as UTF-8 and sent in Windows-1252; line ends are sent as CR LF.\n"
        "Characters Windows-1252 does not have are sent as '?', and '\xC2\xA9' as (c);\n"
        "each is named on standard error.\n"
        "The control characters of the transmit buffer work here too: '\xC2\xAE' (0xAE)\n"
        "ends the transmission early, '\xC2\xB0' (0xB0) sends the CW identification.\n"
        "An existing OUT.wav is replaced only once the new one is complete.\n",
        kMinRate, kMaxRate);
}

// The text to send, ending with the end code (or the CW request).
class FixedText : public TransmitTextSource {
public:
    explicit FixedText(std::string text) : text_(std::move(text)) {}
    std::optional<std::uint8_t> NextCharacter() override {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(text_[pos_++]);
    }
    void Clear() override { pos_ = text_.size(); }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

int Usage(std::string_view message) {
    return Fail(kName, std::string(message) + " (try --help)", 2);
}

int Run(int argc, char** argv) {
    static constexpr std::array<OptionSpec, 8> kSpecs = {{{"mode", true},
                                                          {"freq", true},
                                                          {"inverted", false},
                                                          {"rate", true},
                                                          {"cwid", true},
                                                          {"text", true},
                                                          {"file", true},
                                                          {"help", false}}};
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
    const auto mode = FindMode(*modeName, true);
    if (!mode) {
        if (FindMode(*modeName)) {
            return Usage("'" + *modeName + "' is receive only");
        }
        return Usage("unknown mode '" + *modeName + "' (use " + std::string(ModeNames(true)) + ")");
    }
    const std::string* freqText = options->Value("freq");
    if (freqText == nullptr) {
        return Usage("--freq is required");
    }
    const auto freq = ParseNumber(*freqText);
    if (!freq) {
        return Usage("--freq '" + *freqText + "' is not a number");
    }
    int rate = 11025;
    if (const std::string* rateText = options->Value("rate")) {
        const auto r = ParseNumber(*rateText);
        if (!r || *r != static_cast<int>(*r) || *r < kMinRate || *r > kMaxRate) {
            return Usage("--rate '" + *rateText + "' must be a whole number from " +
                         std::to_string(kMinRate) + " to " + std::to_string(kMaxRate));
        }
        rate = static_cast<int>(*r);
    }
    if (const std::string reason = CheckFrequency(*freq, rate, mode->baud); !reason.empty()) {
        return Usage(reason);
    }

    // One text source, one output file. A "-" is the text on standard input
    // unless --text or --file gives the text; then, or as the second "-", it is
    // the output.
    const bool textGiven = options->Has("text") || options->Has("file");
    bool fromStdin = false;
    std::string outPath;
    for (const std::string& p : options->positional) {
        if (p == "-" && !fromStdin && !textGiven) {
            fromStdin = true;
        } else if (outPath.empty()) {
            outPath = p;
        } else {
            return Usage("unexpected argument '" + p + "'");
        }
    }
    const int sources =
        (fromStdin ? 1 : 0) + (options->Has("text") ? 1 : 0) + (options->Has("file") ? 1 : 0);
    if (sources != 1) {
        return Usage("give exactly one of --text TEXT, --file FILE or -");
    }
    if (outPath.empty()) {
        return Usage("the output file OUT.wav is missing");
    }
    std::string text;
    if (const std::string* t = options->Value("text")) {
        text = *t;
    } else if (const std::string* f = options->Value("file")) {
        std::ifstream in(*f, std::ios::binary);
        if (!in) {
            return Fail(kName, "cannot read '" + *f + "'");
        }
        std::ostringstream all;
        all << in.rdbuf();
        if (in.bad()) {
            return Fail(kName, "cannot read '" + *f + "'");
        }
        text = all.str();
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }

    ModemSettings settings;
    settings.sampleRate = rate;
    settings.mode = mode->mode;
    settings.inverted = options->Has("inverted");
    settings.lastFrequency = *freq;
    std::string air = WithCrLf(TextForTheAir(text, "text"));
    if (const std::string* cwid = options->Value("cwid")) {
        settings.useCwId = true;
        settings.cwId = TextForTheAir(*cwid, "--cwid");
        air.push_back(static_cast<char>(Transmitter::kCwIdCode));
    } else {
        air.push_back(static_cast<char>(Transmitter::kEndCode));
    }
    ModemEngine engine(settings);
    engine.SelectMode(mode->mode);
    engine.SetSoundState(SoundState::Transmit);
    FixedText source(std::move(air));
    engine.SetTransmitText(&source);

    OutputFile file(outPath);
    // Messages name the file the operator gave, not its temporary stand-in.
    auto named = [&](std::string text) {
        const std::string& stand = file.WritePath();
        if (stand == outPath) {
            return text;
        }
        for (std::size_t at = 0; (at = text.find(stand, at)) != std::string::npos;
             at += outPath.size()) {
            text.replace(at, stand.size(), outPath);
        }
        return text;
    };
    WavWriter out;
    if (!out.Open(file.WritePath(), rate, error)) {
        return Fail(kName, named(error));
    }
    Transmitter& tx = engine.GetTransmitter();
    std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
    tx.Start();
    for (;;) {
        const RefillResult r = tx.Refill(buffer);
        engine.TransferDecodedText(TransferEvent::PlayedBuffer);  // drop the sent-text echo
        if (r == RefillResult::Finished) {
            break;
        }
        if (r == RefillResult::NotQueued) {
            error = "this mode cannot transmit";
            break;
        }
        if (!out.Write(buffer, error)) {
            break;
        }
    }
    if (!out.Close(error) || !error.empty()) {
        file.Abandon();  // never a half-written file; the old one, if any, stays as it was
        return Fail(kName, named(error));
    }
    if (!file.Commit(error)) {
        return Fail(kName, error);
    }
    return 0;
}

const CliCommandRegistrar kRegistrar({kName, "send text as PSK or FSK audio into a WAV file",
                                      &Run});

}  // namespace

}  // namespace varkona::cli
