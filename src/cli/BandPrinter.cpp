/*
 * Collects the decoded characters of several signals into one open line per signal id and prints
 * each line as plain text or JSON. SignalText() adds to a line, and Print() puts it out at a line
 * feed, when it is full, after two quiet seconds, when the signal goes, or at the end. Times come
 * from `now_`, which Poll() and Finish() take from the decoder, so Poll() has to run regularly for
 * start times and the quiet test to be right. Finish() then lists the stations heard.
 */
#include "cli/BandPrinter.h"

#include <cstdint>

#include "base/AirText.h"
#include "rig/ProgramLink.h"

namespace varkona::cli {

namespace {

constexpr std::size_t kLineLength = 64;
constexpr double kQuietSeconds = 2.0;

std::string Number(double value, int decimals) {
    return ProgramLink::FixedText(value, decimals);
}

}  // namespace

std::string BandPrinter::JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (const char ch : utf8) {
        // Unsigned, because a UTF-8 byte in a signed char would be negative and pass for a control
        // character below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

void BandPrinter::SignalText(const BandSignalInfo& info, std::string_view text) {
    Line& line = lines_[info.id];
    if (line.text.empty()) {
        line.startSeconds = now_;
    }
    line.info = info;
    line.lastSeconds = now_;
    for (const char ch : text) {
        const auto code = static_cast<std::uint8_t>(ch);
        // Dropped so that a CR LF pair ends one line, not two.
        if (code == '\r') {
            continue;
        }
        if (code == '\n') {
            Print(line);
            line.startSeconds = now_;
            continue;
        }
        // A line printed earlier in this same loop is empty again, and its next character sets a
        // new start time.
        if (line.text.empty()) {
            line.startSeconds = now_;
        }
        AppendAirAsUtf8(code, line.text);
        // The length is in UTF-8 bytes, not characters, and can step past 64 when one character
        // takes several bytes.
        if (line.text.size() >= kLineLength) {
            // At the last space, or where the line is full when the text has none.
            const std::size_t space = line.text.rfind(' ');
            // With 64 bytes and the last space at 40, 41 bytes are printed and 23 carried over. A
            // space before position 32 is passed over, as it would leave a very short line; the
            // whole text is printed instead.
            if (space != std::string::npos && space >= kLineLength / 2) {
                std::string rest = line.text.substr(space + 1);
                line.text.resize(space + 1);
                Print(line);
                // Put back only after Print(), which clears the text.
                line.text = std::move(rest);
                line.startSeconds = now_;
            } else {
                Print(line);
            }
        }
    }
}

void BandPrinter::Clipping(double seconds) {
    std::fprintf(stderr,
                 "varkona-cli: the audio is clipped (from %.1f s): turn the input level down; "
                 "harmonics of the strongest signals are not listed\n",
                 seconds);
}

// Prints what is left before the entry is erased; if the id comes up again, it starts with a fresh
// line.
void BandPrinter::SignalGone(const BandSignalInfo& info) {
    auto it = lines_.find(info.id);
    if (it != lines_.end()) {
        Print(it->second);
        lines_.erase(it);
    }
}

void BandPrinter::Poll(const BandDecoder& decoder) {
    // Set first, so the quiet time below is measured against the decoder's present position.
    now_ = decoder.Seconds();
    for (auto& [id, line] : lines_) {
        if (!line.text.empty() && now_ - line.lastSeconds >= kQuietSeconds) {
            Print(line);
        }
    }
}

// Leaves the line's text empty on both ways out, which the callers count on to start the next
// line. The entry itself stays in `lines_`.
void BandPrinter::Print(Line& line) {
    // Lines of nothing but spaces say nothing.
    if (line.text.find_first_not_of(' ') == std::string::npos) {
        line.text.clear();
        return;
    }
    // Called for both output formats, but not for lines of only spaces, which have returned above.
    if (lineSink_) {
        lineSink_(line.info, line.startSeconds, line.text);
    }
    std::string out;
    if (json_) {
        out = "{\"t\": " + Number(line.startSeconds, 1) +
              ", \"freq\": " + Number(line.info.frequency, 1) + ", \"mode\": \"" +
              std::string(BandModeKey(line.info.mode)) +
              "\", \"snr\": " + Number(line.info.snrDb, 1);
        if (const auto rf = Rf(line.info.frequency)) {
            out += ", \"rf\": " + Number(*rf, 0);
        }
        out += ", \"text\": " + JsonString(line.text) + "}\n";
    } else {
        // The "i" for an inverted signal takes the place of a space, so it does not shift the
        // text.
        out = Number(line.info.frequency, 1) + " Hz " + std::string(BandModeName(line.info.mode)) +
              (line.info.inverted ? "i" : " ") + " " + line.text + "\n";
    }
    line.text.clear();
    // `ok_` stays false after the first failure and nothing more is written. The flush on each
    // line lets a program reading a pipe see it at once.
    ok_ = ok_ && std::fputs(out.c_str(), out_) >= 0 && std::fflush(out_) == 0;
}

void BandPrinter::Finish(const BandDecoder& decoder) {
    now_ = decoder.Seconds();
    // Open lines go out first, so all decoded text stands before the list of stations.
    for (auto& [id, line] : lines_) {
        Print(line);
    }
    for (const HeardStation& h : decoder.Heard().InOrderHeard()) {
        std::string out;
        if (json_) {
            out = "{\"heard\": " + JsonString(h.call) + ", \"freq\": " + Number(h.frequency, 1) +
                  ", \"mode\": \"" + std::string(BandModeKey(h.mode)) +
                  "\", \"t\": " + Number(h.firstSeconds, 1) + ", \"snr\": " + Number(h.snrDb, 1) +
                  ", \"cq\": " + (h.cq ? "true" : "false");
            if (const auto rf = Rf(h.frequency)) {
                out += ", \"rf\": " + Number(*rf, 0);
            }
            out += "}\n";
        } else {
            out = "heard " + h.call + "  " + Number(h.frequency, 1) + " Hz " +
                  std::string(BandModeName(h.mode));
            if (const auto rf = Rf(h.frequency)) {
                // In kHz here but in whole Hz in the JSON form: 14070123 prints as 14070.123 kHz.
                out += "  RF " + Number(*rf / 1000.0, 3) + " kHz";
            }
            out += "  at " + Number(h.firstSeconds, 1) + " s  S/N " + Number(h.snrDb, 0) + " dB" +
                   (h.cq ? "  CQ" : "") + "\n";
        }
        ok_ = ok_ && std::fputs(out.c_str(), out_) >= 0;
    }
    // One flush serves the whole list, and shows late write errors in `ok_`.
    ok_ = ok_ && std::fflush(out_) == 0;
}

}  // namespace varkona::cli
