#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "banddecoder/BandDecoder.h"

namespace varkona::cli {

// Prints what the band decoder hears: per signal, lines "1234.5 Hz BPSK31  text" as its text is
// decoded (a line at each line end, at about 64 characters, or after two seconds without a
// character), or with `json` one object per line; at the end the stations heard.
class BandPrinter : public BandDecoderListener {
public:
    BandPrinter(std::FILE* out, bool json) : out_(out), json_(json) {}

    void SignalText(const BandSignalInfo& info, std::string_view text) override;
    void SignalGone(const BandSignalInfo& info) override;
    // Says once, on standard error, that the audio is clipped.
    void Clipping(double seconds) override;

    // Prints lines of signals quiet for a while; call after each block.
    void Poll(const BandDecoder& decoder);
    // Prints every open line and then the stations heard.
    void Finish(const BandDecoder& decoder);
    // The RF frequency (Hz) of an audio frequency, when a dial is known: the
    // lines then carry it ("rf" in JSON, "RF ... kHz" after a station heard).
    using RfOf = std::function<std::optional<double>(double audioHz)>;
    void SetRf(RfOf rf) { rf_ = std::move(rf); }
    // Called with every line printed: the signal, the line's start (seconds
    // into the run) and its text (UTF-8).
    using LineSink = std::function<void(const BandSignalInfo&, double, const std::string&)>;
    void SetLineSink(LineSink sink) { lineSink_ = std::move(sink); }
    // False once writing failed.
    bool Ok() const { return ok_; }

    // One JSON string, quoted, with the characters JSON escapes.
    static std::string JsonString(std::string_view utf8);

private:
    struct Line {
        BandSignalInfo info;
        std::string text;  // UTF-8
        double startSeconds = 0.0;
        double lastSeconds = 0.0;
    };
    void Print(Line& line);

    std::optional<double> Rf(double audioHz) const { return rf_ ? rf_(audioHz) : std::nullopt; }

    RfOf rf_;
    LineSink lineSink_;
    std::FILE* out_;
    bool json_;
    bool ok_ = true;
    double now_ = 0.0;
    std::map<int, Line> lines_;
};

}  // namespace varkona::cli
