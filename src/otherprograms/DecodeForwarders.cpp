/*
 * Turns decoded text into reports for a sink, by two separate routes. BandDecodeForward sits in a
 * listener chain: it passes each event on first, collects recent text per signal, and reports when
 * a station is heard. ChannelTextDecodes gathers single characters into lines and reports a line
 * if FtStyleMessage() finds a message in it. Both stamp reports from the supplied clock and hold
 * back repeats for a set time.
 */
#include "otherprograms/DecodeForwarders.h"

#include "otherprograms/FtStyleMessage.h"

namespace varkona {

namespace {

constexpr std::size_t kRecentChars = 160;
constexpr std::size_t kLineChars = 64;
constexpr std::size_t kMaxReported = 10000;

}  // namespace

std::string AdifNameOf(BandMode mode) {
    switch (mode) {
        case BandMode::Bpsk63:
            return "PSK63";
        case BandMode::Qpsk31:
            return "QPSK31";
        case BandMode::Bpsk31:
        default:
            return "PSK31";
    }
}

// `sink` and `clock` must hold something callable, since calling an empty std::function throws.
// `next` is not owned and has to outlive its use here.
BandDecodeForward::BandDecodeForward(DecodeSink sink, MillisClock clock, BandDecoderListener* next,
                                     bool offAir, double repeatSeconds)
    : sink_(std::move(sink)),
      clock_(std::move(clock)),
      next_(next),
      offAir_(offAir),
      repeatMillis_(static_cast<std::int64_t>(repeatSeconds * 1000.0)) {}

void BandDecodeForward::SignalFound(const BandSignalInfo& info) {
    if (next_ != nullptr) {
        next_->SignalFound(info);
    }
}

void BandDecodeForward::SignalText(const BandSignalInfo& info, std::string_view text) {
    if (next_ != nullptr) {
        next_->SignalText(info, text);
    }
    std::string& recent = recent_[info.id];
    recent.append(text);
    // Drops the oldest characters: 150 held plus 20 new ones loses the first 10.
    if (recent.size() > kRecentChars) {
        recent.erase(0, recent.size() - kRecentChars);
    }
    lastSignal_ = info.id;
    lastMode_ = info.mode;
}

void BandDecodeForward::SignalGone(const BandSignalInfo& info) {
    if (next_ != nullptr) {
        next_->SignalGone(info);
    }
    // Keeps the map from growing, and a later signal with the same id from inheriting old text.
    recent_.erase(info.id);
}

void BandDecodeForward::StationHeard(const HeardStation& station, bool isNew) {
    if (next_ != nullptr) {
        next_->StationHeard(station, isNew);
    }
    const std::int64_t now = clock_();
    auto it = reported_.find(station.call);
    // A new station skips the time limit. Suppressed hearings do not refresh the stored time, so
    // with 60 s a station heard constantly is reported again once 60 s have passed, not silenced
    // for good.
    if (!isNew && it != reported_.end() && now - it->second < repeatMillis_) {
        return;
    }
    // Bounds memory by forgetting everyone at once; stations already reported may then be reported
    // again early.
    if (reported_.size() >= kMaxReported) {
        reported_.clear();
    }
    reported_[station.call] = now;
    // The decoder names the station right after the text that held its call.
    std::string message;
    if (auto recent = recent_.find(lastSignal_); recent != recent_.end()) {
        // The quoted words are used only if their sender is this station, as the recent text may
        // hold someone else's call.
        if (auto said = FtStyleMessage(recent->second);
            said && SenderOfFtStyleMessage(*said) == station.call) {
            message = *said;
        }
    }
    if (message.empty()) {
        message = (station.cq ? "CQ " : "DE ") + station.call;
    }
    DecodeReport report;
    report.message = message;
    report.audioHz = station.frequency;
    report.snrDb = station.snrDb;
    report.mode = AdifNameOf(station.mode);
    report.unixMillis = now;
    report.offAir = offAir_;
    sink_(report);
}

ChannelTextDecodes::ChannelTextDecodes(DecodeSink sink, MillisClock clock, double repeatSeconds)
    : sink_(std::move(sink)),
      clock_(std::move(clock)),
      repeatMillis_(static_cast<std::int64_t>(repeatSeconds * 1000.0)) {}

void ChannelTextDecodes::Character(std::uint8_t code, double audioHz, double snrDb,
                                   const std::string& mode) {
    // Stored before a line can end, so a report carries the values of the latest character.
    audioHz_ = audioHz;
    snrDb_ = snrDb;
    mode_ = mode;
    if (code == '\r' || code == '\n') {
        EndLine();
        return;
    }
    // Control and non-ASCII codes become spaces, which separate words and also offer a place to
    // cut the line.
    if (code < 0x20 || code >= 0x7f) {
        code = ' ';
    }
    line_ += static_cast<char>(code);
    if (line_.size() >= kLineChars && code == ' ') {
        EndLine();
    } else if (line_.size() >= 4 * kLineChars) {
        // Text without spaces is cut at 256 characters, even inside a word.
        EndLine();
    }
}

void ChannelTextDecodes::Flush() {
    EndLine();
}

void ChannelTextDecodes::EndLine() {
    // The LF of a CR LF pair arrives here with an empty line.
    if (line_.empty()) {
        return;
    }
    const auto message = FtStyleMessage(line_);
    line_.clear();
    if (!message) {
        return;
    }
    const std::int64_t now = clock_();
    // Only the latest message is compared: A, B, A within the repeat time reports A twice.
    if (*message == lastMessage_ && now - lastMillis_ < repeatMillis_) {
        return;
    }
    lastMessage_ = *message;
    lastMillis_ = now;
    DecodeReport report;
    report.message = *message;
    report.audioHz = audioHz_;
    report.snrDb = snrDb_;
    report.mode = mode_;
    report.unixMillis = now;
    sink_(report);
}

}  // namespace varkona
