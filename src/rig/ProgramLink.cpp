/*
 * Fills a registry of named text items that other programs read, follow and poke over the link.
 * Data flows out in two steps: a method first stores new source texts, then refreshes a group or a
 * single item so that the texts are published. Data flows in through pokes: a guard returns a
 * refusal text, or an empty string to accept, and a follow-up then acts on the new value. The
 * push-to-talk guard and the watchdog share the transmitting flag, while the logged-contact guard
 * and its follow-up share the list of announced lines. No lock is taken, so calls and pokes belong
 * on one thread.
 */
#include "rig/ProgramLink.h"

#include "logbook/LogModeName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "logbook/LogFile.h"

#include "rig/AmateurBands.h"

namespace varkona {

namespace {

struct ItemSpec {
    const char* topic;
    const char* item;
    // A kLinkGroup bit that a refresh mask can select. Items with 0 have no such bit, so "Command"
    // goes out through RefreshItem instead.
    unsigned group;
};

constexpr ItemSpec kItems[] = {
    {"Info", "MyCall", kLinkGroupStation},
    {"Info", "MyName", kLinkGroupStation},
    {"Info", "MyQth", kLinkGroupStation},
    {"Info", "Program", kLinkGroupProgram},
    {"Info", "Version", kLinkGroupProgram},
    {"QSO", "Date", kLinkGroupQso},
    {"QSO", "Time", kLinkGroupQso},
    {"QSO", "Mhz", kLinkGroupQso},
    {"QSO", "Mode", kLinkGroupQso},
    {"QSO", "Call", kLinkGroupQso},
    {"QSO", "Name", kLinkGroupQso},
    {"QSO", "Qth", kLinkGroupQso},
    {"QSO", "RstSnt", kLinkGroupQso},
    {"QSO", "RstRcv", kLinkGroupQso},
    {"QSO", "Notes", kLinkGroupQso},
    {"QSO", "Changed", kLinkGroupQso},
    {"CAT", "Khz", kLinkGroupFrequency},
    {"CAT", "Ptt", kLinkGroupPtt},
    {"QSO", "Command", 0},
    {"QSO", "Logged", 0},
};

// How far back from its end the log is searched for an announced line, and
// how many announced lines are remembered.
constexpr off_t kLoggedTailBytes = 64 * 1024;
constexpr std::size_t kAnnouncedKept = 100;

// Whether `line` is one of the lines in the last kLoggedTailBytes of the log
// (a regular file; anything else holds nothing).
bool LogTailHolds(const std::filesystem::path& log, const std::string& line) {
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO without a writer. The type and
    // size are then taken from the open descriptor, so they describe the very file that is read.
    const int fd = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    std::string tail;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // A log of 100000 bytes is read from offset 34464, which leaves 65536 bytes. A shorter log
        // is read from 0.
        const off_t from = std::max<off_t>(0, st.st_size - kLoggedTailBytes);
        tail.resize(static_cast<std::size_t>(st.st_size - from));
        const ssize_t n = ::pread(fd, tail.data(), tail.size(), from);
        // Cuts the buffer to what was really read, as the log may have shrunk since fstat. A
        // failed read leaves it empty, so nothing matches.
        tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    ::close(fd);
    std::size_t start = 0;
    while (start < tail.size()) {
        std::size_t end = tail.find('\n', start);
        if (end == std::string::npos) {
            end = tail.size();
        }
        // A CR before the newline is not part of the line: in "a\r\nb" the first pass compares "a"
        // and the second "b", which counts although no newline ends it. The test against start
        // keeps an empty line from looking at the byte before it.
        std::size_t stop = end;
        if (stop > start && tail[stop - 1] == '\r') {
            --stop;
        }
        if (tail.compare(start, stop - start, line) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Gives an empty string when the time can't be converted or the result doesn't fit the buffer.
std::string FormatUtc(std::time_t t, const char* format) {
    std::tm tm = {};
    if (gmtime_r(&t, &tm) == nullptr) {
        return {};
    }
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

}  // namespace

ProgramLink::ProgramLink(LinkRegistry& registry) : registry_(registry) {
    for (const auto& spec : kItems) {
        registry_.AddItem(spec.topic, spec.item, spec.group);
    }
    registry_.SetSource("Info", "Program", kProgramName);
    registry_.SetSource("Info", "Version", kVersion);
    registry_.SetSource("CAT", "Ptt", "0");
    // Both texts are passed whichever of the two was poked, so the callback can treat them as a
    // pair. Source can be dereferenced because both items were added above. The handlers capture
    // this, so the registry must not run them once this object is gone.
    auto followUp = [this](const std::string&) {
        if (nameQthPoked_) {
            nameQthPoked_(*registry_.Source("QSO", "Name"), *registry_.Source("QSO", "Qth"));
        }
    };
    registry_.SetFollowUp("QSO", "Name", followUp);
    registry_.SetFollowUp("QSO", "Qth", followUp);
    for (const char* item : {"Program", "Version"}) {
        registry_.SetReadOnly("Info", item);
    }
    for (const char* item : {"Changed", "Command"}) {
        registry_.SetReadOnly("QSO", item);
    }
    registry_.SetPokeGuard("CAT", "Ptt", [this](const std::string& v) { return PttRefusal(v); });
    registry_.SetPokeGuard("CAT", "Khz", [this](const std::string& v) { return KhzRefusal(v); });
    registry_.SetPokeGuard("QSO", "Logged",
                           [this](const std::string& v) { return LoggedRefusal(v); });
    registry_.SetFollowUp("QSO", "Logged", [this](const std::string& v) { AnnounceLogged(v); });
}

// The cheap checks come first, and the log is opened only for a well-formed line that isn't among
// those remembered.
std::string ProgramLink::LoggedRefusal(const std::string& line) const {
    QsoRecord record(0.0);
    if (!LogFile::Parse(line, ParseKind::Full, record) || line.find('\n') != std::string::npos) {
        return "not a log line";
    }
    if (std::find(announced_.begin(), announced_.end(), line) != announced_.end()) {
        return "already announced";
    }
    if (logPath_.empty() || !LogTailHolds(logPath_, line)) {
        return "no such contact at the end of the log";
    }
    return {};
}

void ProgramLink::AnnounceLogged(const std::string& line) {
    QsoRecord record(0.0);
    // The guard returns only a text, so the line is parsed again to get the record. The result
    // goes unchecked because LoggedRefusal puts the same line through the same parse.
    LogFile::Parse(line, ParseKind::Full, record);
    announced_.push_back(line);
    if (announced_.size() > kAnnouncedKept) {
        announced_.pop_front();
    }
    // The contact's items go out before "Save", so a follower that reacts to the command finds
    // this contact in them.
    PublishLoggedQso(MirrorForLoggedQso(record));
    SendCommand("Save");
}

std::string ProgramLink::PttRefusal(const std::string& value) const {
    // Tested before the permission and transmit flags, so that neither can block unkeying.
    if (value == "0") {
        return {};
    }
    if (value != "1") {
        return "push-to-talk takes 0 or 1";
    }
    if (!linkMayTransmit_) {
        return "other programs may not key the transmitter (see the program link settings)";
    }
    if (!transmitting_) {
        return "Varkona is not transmitting";
    }
    return {};
}

std::string ProgramLink::KhzRefusal(const std::string& value) const {
    double khz = 0.0;
    const char* end = value.data() + value.size();
    const auto r = std::from_chars(value.data(), end, khz, std::chars_format::fixed);
    // The whole text must be consumed: "14070.5" passes, while "1e4" stops at the "e" and an empty
    // text or a leading space fails at once. The finite test is needed because from_chars also
    // accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(khz)) {
        return "not a frequency in kHz: " + value;
    }
    if (!KhzWithinBands(khz, bandStarts_)) {
        return value + " kHz is outside the configured bands";
    }
    return {};
}

bool ProgramLink::PttWatchdog() {
    // Looks at the published text and not the source, since the published one is what clients see.
    // An item without a published text needs no reset.
    const std::string* published = registry_.Published("CAT", "Ptt");
    if (transmitting_ || published == nullptr || *published != "1") {
        return false;
    }
    registry_.SetSource("CAT", "Ptt", "0");
    registry_.RefreshItem("CAT", "Ptt", true);
    return true;
}

void ProgramLink::SetStation(const std::string& call, const std::string& name,
                             const std::string& qth) {
    registry_.SetSource("Info", "MyCall", call);
    registry_.SetSource("Info", "MyName", name);
    registry_.SetSource("Info", "MyQth", qth);
}

std::optional<std::string> ProgramLink::ModeText(ModemMode mode) {
    return LogModeName(mode);
}

// Decimals are clamped to 0 to 12. A value too long for the buffer gives an empty string, not a
// cut number.
std::string ProgramLink::FixedText(double value, int decimals) {
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                 decimals < 0 ? 0 : (decimals > 12 ? 12 : decimals));
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

void ProgramLink::RefreshQsoMirror(const QsoMirror& qso) {
    // A missing time writes empty texts, which clears the date of the previous contact. "%x"
    // follows the program's time locale.
    registry_.SetSource("QSO", "Date", qso.qsoTime ? FormatUtc(*qso.qsoTime, "%x") : "");
    registry_.SetSource("QSO", "Time", qso.qsoTime ? FormatUtc(*qso.qsoTime, "%H:%M") : "");
    // With a band start of 14070 kHz and a precision of 3 this is "14.070", while "Khz" below
    // becomes "14070.0".
    registry_.SetSource(
        "QSO", "Mhz", FixedText(static_cast<double>(qso.bandStartKhz) / 1000.0, qso.logPrecision));
    if (auto mode = ModeText(qso.mode)) {
        registry_.SetSource("QSO", "Mode", *mode);
    }
    registry_.SetSource("QSO", "Call", qso.call);
    registry_.SetSource("QSO", "Name", qso.name);
    registry_.SetSource("QSO", "Qth", qso.qth);
    registry_.SetSource("QSO", "RstSnt", qso.rstSnt);
    registry_.SetSource("QSO", "RstRcv", qso.rstRcv);
    registry_.SetSource("QSO", "Notes", qso.notes);
    registry_.SetSource("QSO", "Changed", qso.unsaved ? "Yes" : "No");
    registry_.SetSource("CAT", "Khz", FixedText(static_cast<double>(qso.bandStartKhz), 1));
    // One refresh after all the sources are set, so that no item is published while others still
    // hold the previous contact.
    registry_.Refresh(kLinkGroupQso | kLinkGroupFrequency);
}

// Leaves "CAT"/"Khz" alone, because a logged contact says nothing about where the radio is now.
// Unlike RefreshQsoMirror, it always overwrites "Mode".
void ProgramLink::PublishLoggedQso(const QsoMirrorTexts& qso) {
    registry_.SetSource("QSO", "Date", qso.date);
    registry_.SetSource("QSO", "Time", qso.time);
    registry_.SetSource("QSO", "Mhz", qso.mhz);
    registry_.SetSource("QSO", "Mode", qso.mode);
    registry_.SetSource("QSO", "Call", qso.call);
    registry_.SetSource("QSO", "Name", qso.name);
    registry_.SetSource("QSO", "Qth", qso.qth);
    registry_.SetSource("QSO", "RstSnt", qso.rstSnt);
    registry_.SetSource("QSO", "RstRcv", qso.rstRcv);
    registry_.SetSource("QSO", "Notes", qso.notes);
    registry_.SetSource("QSO", "Changed", qso.changed);
    registry_.Refresh(kLinkGroupQso);
}

void ProgramLink::SetPtt(bool on) {
    // PttRefusal and PttWatchdog decide by this flag, so it changes before the new text is
    // published.
    transmitting_ = on;
    registry_.SetSource("CAT", "Ptt", on ? "1" : "0");
    registry_.Refresh(kLinkGroupPtt);
}

void ProgramLink::SendCommand(const std::string& text) {
    registry_.SetSource("QSO", "Command", text);
    registry_.RefreshItem("QSO", "Command", true);
}

void ProgramLink::SetNameQthPoked(
    std::function<void(const std::string& name, const std::string& qth)> fn) {
    // An empty function turns the callback off, as the follow-up tests it before each call.
    nameQthPoked_ = std::move(fn);
}

}  // namespace varkona
