#include "logbook/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

#include "logbook/LogDate.h"
#include "logbook/LogFileError.h"

namespace varkona {

namespace {

constexpr int kFieldCount = 19;
constexpr int kLockWaitMs = 5000;
// Stands in for an errno: the path names something other than a regular file.
constexpr int kNotRegular = -1;

std::string ErrorText(const char* verb, const std::filesystem::path& path, int err) {
    if (err == kNotRegular) {
        return std::string("Cannot ") + verb + " " + path.string() +
               ": not a regular file (a log must be a plain file)";
    }
    return FileErrorText(verb, path.string(), err);
}

// Opens the log only when it is a regular file (created when missing), judged
// on the open descriptor so nothing can be swapped in between. O_NONBLOCK
// keeps a FIFO from hanging the open; it is cleared again for the file.
int OpenRegular(const std::filesystem::path& path, int flags, int& err) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        err = errno == ENXIO ? kNotRegular : errno;  // a socket, or a FIFO nobody reads
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
        ::close(fd);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) {
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

// Where a chain of symbolic links ends, even when its last target does not
// exist yet (a dangling link is written where it points).
std::filesystem::path FollowLinks(std::filesystem::path path) {
    std::error_code ec;
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ec); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            break;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const auto canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical;
}

void SyncDirectoryOf(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Size and change time of a rewrite's temporary file, to tell a rewrite that
// is making progress from one that waits.
struct Progress {
    bool exists = false;
    off_t size = 0;
    long long changed = 0;
    bool operator==(const Progress&) const = default;
};

Progress TemporaryProgress(const std::filesystem::path& logPath) {
    Progress p;
    struct stat st {};
    const std::string tmp = logPath.string() + ".tmp";
    if (::stat(tmp.c_str(), &st) == 0) {
        p.exists = true;
        p.size = st.st_size;
        p.changed = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return p;
}

// Opens the log and takes its exclusive lock. A rewrite that finished while
// we waited has put a new file in place, so the lock is only good when the
// open file is still the one the path names.
int OpenLocked(const std::filesystem::path& path, int& err, int waitMs = kLockWaitMs) {
    for (;;) {
        const int fd = OpenRegular(path, O_RDWR | O_CREAT, err);
        if (fd < 0) {
            return -1;
        }
        // Wait a while, not for ever: the rewrite that holds the lock may be
        // waiting for the operator (the "Edit QSO" dialog). An import or merge
        // that is writing its temporary file is busy, not stuck: it is waited
        // for as long as the file keeps growing.
        int waited = 0;
        Progress last = TemporaryProgress(path);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EWOULDBLOCK) {
                return fd;  // no locks on this file system: go on without
            }
            if (waited >= waitMs) {
                ::close(fd);
                err = EBUSY;
                return -1;
            }
            ::usleep(20000);
            waited += 20;
            if (waited % 500 == 0) {
                const Progress now = TemporaryProgress(path);
                if (now.exists && !(now == last)) {
                    waited = 0;
                }
                last = now;
            }
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
    }
}

void AppendInt(std::string& out, long long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", value);
    out += buf;
}

// A leading decimal number (blanks and a sign allowed before it); false when
// there is none or it does not fit an int.
bool ScanInt(const std::string& field, int& value) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) {
        ++i;
    }
    if (i < field.size() && field[i] == '+') {
        ++i;
    }
    const char* first = field.data() + i;
    const auto [ptr, ec] = std::from_chars(first, field.data() + field.size(), value);
    return ec == std::errc{} && ptr != first;
}

// Date-times a log line can hold: four-digit years. Fields that roll over
// beyond them (month 13 of 9999, month 0 of year 0) are held at the ends, so
// a rewrite writes what it reads.
double ClampToLogYears(double days) {
    static const double kFirst = logdate::FromCivil(0, 1, 1);
    static const double kLast = logdate::FromCivil(9999, 12, 31, 23, 59, 59);
    return std::clamp(days, kFirst, kLast);
}

// A date field, or `none` when the field holds none.
double ScanDate(const std::string& field, double none) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(field.c_str(), "%4d%2d%2d", &y, &m, &d) == 3) {
        return ClampToLogYears(logdate::FromCivil(y, m, d));
    }
    return none;
}

}  // namespace

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string CleanLogField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';') {
            out += ',';
        } else if (c == '\r' || c == '\n') {
            out += ' ';
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;  // one space for a CR LF pair
            }
        } else {
            out += c;
        }
    }
    return out;
}

LogFile::LogFile(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path_, ec)) {
        path_ = FollowLinks(path_);
    }
}

LogFile::LogFile(LogFile&& other) noexcept
    : path_(std::move(other.path_)),
      reader_(std::move(other.reader_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      line_(std::move(other.line_)),
      upperLine_(std::move(other.upperLine_)),
      filter_(std::move(other.filter_)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    if (this != &other) {
        Unlock();
        path_ = std::move(other.path_);
        reader_ = std::move(other.reader_);
        lockFd_ = std::exchange(other.lockFd_, -1);
        line_ = std::move(other.line_);
        upperLine_ = std::move(other.upperLine_);
        filter_ = std::move(other.filter_);
    }
    return *this;
}

LogFile::~LogFile() {
    Unlock();
}

void LogFile::Unlock() {
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool LogFile::LockForRewrite(std::string* error, bool wait) {
    Unlock();
    int err = 0;
    lockFd_ = OpenLocked(path_, err, wait ? kLockWaitMs : 0);
    if (lockFd_ < 0) {
        if (error != nullptr) {
            *error = !wait && err == EBUSY
                         ? "The log " + path_.string() +
                               " is in use by another program (an import, a merge or an edit). "
                               "Try again when it is done."
                         : ErrorText("open", path_, err);
        }
        return false;
    }
    return true;
}

void LogFile::RemoveStaleTemporary() {
    const std::filesystem::path tmp = TemporaryPath();
    struct stat st {};
    if (::lstat(tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        return;
    }
    int err = 0;
    const int fd = OpenRegular(path_, O_RDONLY, err);
    if (fd < 0) {
        return;
    }
    // While we hold the lock no rewrite runs, so the file is left over.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(tmp.c_str());
    }
    ::close(fd);
}

bool LogFile::IsSameFile(const std::filesystem::path& other) const {
    struct stat a {};
    struct stat b {};
    return ::stat(path_.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool LogFile::IsSameFile(int fd) const {
    struct stat a {};
    struct stat b {};
    return ::stat(path_.c_str(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::filesystem::path LogFile::TemporaryPath() const {
    return std::filesystem::path(path_.string() + ".tmp");
}

std::filesystem::path LogFile::BackupPath(const std::string& extension) const {
    return std::filesystem::path(path_.string() + extension);
}

bool LogFile::OpenForReading(std::string* error) {
    Close();
    int err = 0;
    int fd = OpenRegular(path_, O_RDWR | O_CREAT, err);
    if (fd < 0 && (err == EACCES || err == EROFS || err == EPERM)) {
        // A log we may only read can still be searched and exported.
        fd = OpenRegular(path_, O_RDONLY, err);
    }
    if (fd < 0) {
        if (error != nullptr) {
            *error = ErrorText("open", path_, err);
        }
        return false;
    }
    reader_ = std::make_unique<TextReader>(fd, path_.string());
    return true;
}

bool LogFile::ReadLine(std::string& line) {
    return reader_ != nullptr && reader_->ReadLine(line);
}

void LogFile::Close() {
    reader_.reset();
}

bool LogFile::Parse(std::string_view line, ParseKind kind, QsoRecord& record) {
    record.valid = false;
    std::array<std::string, kFieldCount> f;
    std::size_t pos = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        const std::size_t semi = line.find(';', pos);
        if (semi == std::string_view::npos) {
            return false;
        }
        f[static_cast<std::size_t>(i)] = std::string(line.substr(pos, semi - pos));
        pos = semi + 1;
    }
    const bool full = kind == ParseKind::Full;
    int number = 0;
    if (full && !ScanInt(f[0], number)) {
        return false;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(f[2].c_str(), "%4d%2d%2d%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) != 6) {
        return false;
    }
    if (full) {
        record.number = number;
        record.call = f[1];
    }
    record.start = ClampToLogYears(logdate::FromCivil(y, mo, d, h, mi, s));
    int minutes = 0;
    if (!ScanInt(f[3], minutes)) {
        minutes = 0;
    }
    record.end = logdate::FromSeconds(logdate::ToSeconds(record.start) + minutes * 60LL);
    record.dateA = ScanDate(f[4], 0.0);
    record.dateB = ScanDate(f[5], 0.0);
    if (full) {
        int f2 = 0, f1 = 0;
        if (!ScanInt(f[6], f2)) {
            f2 = 0;
        }
        if (!ScanInt(f[7], f1)) {
            f1 = 0;
        }
        record.frequency2 = f2 != 0 ? f2 : f1;
        record.frequency = f1 != 0 ? f1 : f2;
        record.mode = f[9];
    }
    record.text1 = f[8];
    record.rstSent = f[10];
    record.rstReceived = f[11];
    record.text2 = f[12];
    record.text3 = f[13];
    record.name = f[14];
    record.qth = f[15];
    record.notes = f[16];
    record.text4 = f[17];
    record.text5 = f[18];
    record.valid = true;
    return true;
}

std::string LogFile::Format(QsoRecord& record) {
    record.call = AsciiUpper(record.call);
    std::string out;
    out.reserve(160);
    auto text = [&out](const std::string& t) {
        out += CleanLogField(t);
        out += ';';
    };
    AppendInt(out, record.number);
    out += ';';
    text(record.call);
    out += logdate::Format(record.start, "%Y%m%d%H%M%S");
    out += ';';
    if (record.end > record.start) {
        // Whole minutes, with half a second of slack against rounding.
        AppendInt(out,
                  static_cast<long long>((record.end - record.start) * 1440.0 + 0.5 / 86400.0));
    }
    out += ';';
    // Day 0 is an empty date field: it stays empty even after a start before
    // 1899-12-30.
    for (double date : {record.dateA, record.dateB}) {
        if (date > record.start && date != 0.0) {
            out += logdate::Format(date, "%Y%m%d");
        }
        out += ';';
    }
    if (record.frequency != 0) {
        record.frequency2 = 0;
    }
    AppendInt(out, record.frequency2);
    out += ';';
    AppendInt(out, record.frequency);
    out += ';';
    for (const std::string* t :
         {&record.text1, &record.mode, &record.rstSent, &record.rstReceived, &record.text2,
          &record.text3, &record.name, &record.qth, &record.notes, &record.text4, &record.text5}) {
        text(*t);
    }
    out += '\n';
    return out;
}

bool LogFile::Append(QsoRecord& record, std::string* error) {
    return AppendWaiting(record, error, kLockWaitMs) == AppendResult::kWritten;
}

LogFile::AppendResult LogFile::AppendIfFree(QsoRecord& record, std::string* error) {
    return AppendWaiting(record, error, 0);
}

LogFile::AppendResult LogFile::AppendWaiting(QsoRecord& record, std::string* error, int waitMs) {
    Close();
    auto fail = [&](const char* verb, int err) {
        if (error != nullptr) {
            *error = ErrorText(verb, path_, err);
        }
        return AppendResult::kFailed;
    };
    int openError = 0;
    const int fd = lockFd_ >= 0 ? ::dup(lockFd_) : OpenLocked(path_, openError, waitMs);
    if (fd < 0) {
        if (waitMs == 0 && openError == EBUSY) {
            return AppendResult::kBusy;
        }
        return fail("open", openError != 0 ? openError : errno);
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        const int err = errno;
        ::close(fd);
        return fail("open", err);
    }
    std::string text;
    if (size > 0) {
        // A last line without its line end must not swallow the new record.
        char last = '\n';
        if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
            text = "\r\n";
        }
    }
    for (char c : Format(record)) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    std::size_t done = 0;
    int err = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        err = errno;
    }
    if (err != 0) {
        // Take back a partial line so the log stays as it was.
        if (::ftruncate(fd, size) != 0) {
            // Nothing more can be done; the error below is what matters.
        }
        ::close(fd);
        return fail("write", err);
    }
    if (::close(fd) != 0) {
        return fail("write", errno);
    }
    return AppendResult::kWritten;
}

bool LogFile::Scan(std::optional<std::string> filter, QsoRecord& first) {
    filter_.reset();
    if (filter) {
        filter_ = AsciiUpper(*filter);
    }
    if (!OpenForReading()) {
        return false;
    }
    return Next(first);
}

bool LogFile::Next(QsoRecord& record) {
    while (ReadLine(line_)) {
        if (filter_) {
            upperLine_ = AsciiUpper(line_);
            if (upperLine_.find(*filter_) == std::string::npos) {
                continue;
            }
        }
        return Parse(line_, ParseKind::Full, record);
    }
    return false;
}

std::unique_ptr<TextWriter> LogFile::CreateTemporary(const WriterFactory& factory,
                                                     std::string& error) {
    const std::filesystem::path tmp = TemporaryPath();
    ::unlink(tmp.c_str());
    auto writer = factory(tmp, error);
    if (writer) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) {
            ::chmod(tmp.c_str(), st.st_mode & 07777);
        }
    }
    return writer;
}

void LogFile::ReplaceWithTemporary(const std::string& backupExtension) {
    Close();
    const std::filesystem::path backup = BackupPath(backupExtension);
    const std::filesystem::path tmp = TemporaryPath();
    // The backup is a second name for the current log, so "Varkona.log" itself
    // never goes away; copy where the file system has no hard links.
    ::unlink(backup.c_str());
    if (::link(path_.c_str(), backup.c_str()) != 0 && errno != ENOENT) {
        std::error_code ec;
        std::filesystem::copy_file(path_, backup, std::filesystem::copy_options::overwrite_existing,
                                   ec);
    }
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        throw LogFileError(FileErrorText("replace", path_.string(), errno));
    }
    SyncDirectoryOf(path_);
    Unlock();
}

}  // namespace varkona
