/*
 * Keeps one contact as text in a small file and reads it back. Keep formats the contact, compares
 * the text with the last one it wrote and passes a changed one to ReplaceFileWhole; Read goes
 * through ReadSmallRegularFile to ParseUnsavedQso. The formatter and the parser must agree on the
 * key names, since a key the parser does not know is skipped.
 */
#include "logbook/UnsavedQsoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "logbook/LogDate.h"

namespace varkona {

namespace {

// A field never spans lines.
std::string OneLine(const std::string& text) {
    // A line break inside a value would start a line of its own for the parser: notes of "a", a
    // break and "Call=X" would come back as a call. Here they become "a Call=X".
    std::string out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

bool ReplaceFileWhole(const std::filesystem::path& target, const std::string& text,
                      std::string* error) {
    // A bare file name has an empty parent path. The temporary file goes into the target's own
    // directory because rename cannot cross file systems.
    const auto dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the name it chose into tmpl, which the rename and the unlink below use. It
    // creates the file with mode 0600, and the target takes that over with the rename.
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error != nullptr) {
            *error = "cannot write to " + dir.string() + ": " + std::strerror(errno);
        }
        return false;
    }
    std::size_t written = 0;
    int err = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closed after a failed write too, but the first error is the one reported.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    // Reached without an error only when the whole text is written, so a failure leaves the old
    // target as it was.
    if (err == 0 && ::rename(tmpl.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmpl.c_str());
        if (error != nullptr) {
            *error = "cannot write " + target.string() + ": " + std::strerror(err);
        }
        return false;
    }
    return true;
}

std::string FormatUnsavedQso(const CurrentQso& qso) {
    std::string out;
    const auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += OneLine(value);
        out += '\n';
    };
    line("Call", qso.call);
    line("Name", qso.name);
    line("QTH", qso.qth);
    line("RstReceived", qso.rstReceived);
    line("RstSent", qso.rstSent);
    line("Notes", qso.notes);
    // Without a time the value is empty; the parser's sscanf then finds no six numbers and leaves
    // timeOn alone.
    line("TimeOn", qso.qsoTime > 0 ? logdate::Format(qso.qsoTime, "%Y%m%d%H%M%S") : "");
    return out;
}

std::optional<RestoredQso> ParseUnsavedQso(const std::string& text) {
    RestoredQso q;
    bool any = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The first "=" splits the line, so "Notes=a=b" gives the value "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        std::string* field = key == "Call"          ? &q.call
                             : key == "Name"        ? &q.name
                             : key == "QTH"         ? &q.qth
                             : key == "RstReceived" ? &q.rstReceived
                             : key == "RstSent"     ? &q.rstSent
                             : key == "Notes"       ? &q.notes
                                                    : nullptr;
        if (field != nullptr) {
            *field = value;
            // Only the text fields count: a file with nothing but a TimeOn yields no contact.
            any = any || !value.empty();
        } else if (key == "TimeOn") {
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            // The widths cut the digits without separators: a value ending in 174500 gives h 17,
            // mi 45 and s 0. A value out of range is dropped and the other fields still stand.
            if (std::sscanf(value.c_str(), "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) == 6 &&
                y >= 1900 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 &&
                s < 60) {
                q.timeOn = logdate::FromCivil(y, mo, d, h, mi, s);
            }
        }
    }
    if (!any) {
        return std::nullopt;
    }
    return q;
}

std::filesystem::path UnsavedQsoFile::BesideLog(const std::filesystem::path& log) {
    std::filesystem::path p = log;
    // "Varkona.log" becomes "Varkona.unsaved" in the same directory.
    p.replace_extension(".unsaved");
    return p;
}

bool UnsavedQsoFile::Keep(const CurrentQso& qso, std::string* error) {
    if (!qso.HasUnsavedData()) {
        Remove();
        return true;
    }
    std::string text = FormatUnsavedQso(qso);
    // written_ starts empty and the formatted text never is, so the first call on a new object
    // writes even if the file already holds the same text.
    if (text == written_) {
        return true;
    }
    if (!ReplaceFileWhole(path_, text, error)) {
        return false;
    }
    // Set only after success, so a failed write is tried again at the next call with the same
    // contact.
    written_ = std::move(text);
    return true;
}

std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path,
                                                std::size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type is then checked on the open descriptor, so the
    // file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text(maxBytes, '\0');
    std::size_t got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::read(fd, text.data() + got, maxBytes - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

std::optional<RestoredQso> UnsavedQsoFile::Read() const {
    // A few lines at most: anything longer is no file of ours.
    const auto text = ReadSmallRegularFile(path_, 64 * 1024);
    if (!text) {
        return std::nullopt;
    }
    return ParseUnsavedQso(*text);
}

void UnsavedQsoFile::Remove() {
    std::error_code ec;
    // With an error code remove does not throw, and a missing file is no error.
    std::filesystem::remove(path_, ec);
    // Forgotten, so that keeping the same contact again writes the file anew.
    written_.clear();
}

}  // namespace varkona
