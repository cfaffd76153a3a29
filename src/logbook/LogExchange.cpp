/*
 * Merges an ADIF file or another log into the log, and exports the log as ADIF. Both kinds of
 * merge share one template that walks the log and a source object side by side by start time,
 * writing the result to a temporary file. That file takes the log's place only after the last
 * record is written and committed. Export works the same way for a plain target file, but writes
 * straight to a device or pipe. File errors and a cancel from the progress callback travel as
 * exceptions to the end of each job, where they become fields of the summary, while a guard object
 * removes the unfinished temporary file.
 */
#include "logbook/LogExchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>

#include "logbook/Adif.h"
#include "logbook/LogFile.h"
#include "logbook/LogFileError.h"
#include "logbook/TextReader.h"

namespace varkona {

namespace {

// How many record problems a summary keeps word for word.
constexpr std::size_t kMaxProblems = 20;

// Thrown out of a job whose progress callback asked to stop.
struct JobCancelled {};

// Reports progress every few records and turns a "stop" into JobCancelled.
class Ticker {
public:
    // Keeps references to the callback and the reader, so both must outlive the ticker. The size
    // is asked for only when there is a callback to receive it.
    Ticker(const JobProgress& progress, const TextReader& in)
        : progress_(progress), in_(in), size_(progress ? in.Size() : 0) {}

    void Tick() {
        if (progress_ && ++count_ % 64 == 0) {
            Report();
        }
    }
    void Report() {
        // The exception unwinds out of whatever source method is reading at the time, so the
        // sources need no cancel checks of their own.
        if (progress_ && !progress_(in_.Offset(), size_)) {
            throw JobCancelled{};
        }
    }

private:
    const JobProgress& progress_;
    const TextReader& in_;
    std::uint64_t size_;
    std::uint64_t count_ = 0;
};

// A rename is sure to survive a power cut only once the directory holding the name is flushed too.
// This is a best effort: the export already stands, so a failure here is not reported.
void SyncDirectoryOf(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    // A bare file name has an empty parent path, which open would reject.
    if (dir.empty()) {
        dir = ".";
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes a temporary file when the operation that made it does not finish.
class TemporaryGuard {
public:
    explicit TemporaryGuard(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryGuard() {
        // Runs on early returns and exceptions alike. Release must be called once the file has
        // been renamed, or when the path is not a temporary file at all.
        if (armed_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryGuard(const TemporaryGuard&) = delete;
    TemporaryGuard& operator=(const TemporaryGuard&) = delete;
    void Release() { armed_ = false; }

private:
    std::filesystem::path path_;
    bool armed_ = true;
};

std::filesystem::path ResolveLink(const std::filesystem::path& path) {
    std::error_code ec;
    // Renaming onto a symbolic link would replace the link itself, so callers work on the file
    // behind it. When the link cannot be resolved the path is used as given.
    if (std::filesystem::is_symlink(path, ec)) {
        const auto target = std::filesystem::weakly_canonical(path, ec);
        if (!ec) {
            return target;
        }
    }
    return path;
}

void EnsureLineEnd(std::string& line) {
    // The last line of a file may lack its line end; without this, the next contact merged after
    // it would be joined to the same line.
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
}

// Logs from Windows programs hold 8-bit text; this log is UTF-8.
void ToUtf8(std::string& line) {
    // The choice is made for the whole line. Plain ASCII is valid UTF-8 and stays byte for byte,
    // while a lone byte E9 makes the line Latin-1 and becomes C3 A9.
    if (!IsValidUtf8(line)) {
        line = Latin1ToUtf8(line);
    }
}

// The other input of a merge: yields contacts with their start time and the
// log line to write for them.
class MergeSource {
public:
    virtual ~MergeSource() = default;
    virtual bool Next(double& start, std::string& line) = 0;
    // Writes everything after the last contact returned by Next.
    virtual void CopyRest(TextWriter& out, MergeSummary& summary) = 0;
};

class AdifSource : public MergeSource {
public:
    AdifSource(TextReader& in, MergeSummary& summary, Ticker& ticker)
        : reader_(in), summary_(summary), ticker_(ticker) {}

    // Skips records that do not convert, counting each one and keeping the reason for the first
    // kMaxProblems, until one converts or the input ends. The contact is rendered in the log's own
    // line format, so the merge can write it like any other line.
    bool Next(double& start, std::string& line) override {
        while (reader_.Next(adif_)) {
            ++records_;
            ticker_.Tick();
            if (AdifToQso(adif_, record_, &problem_)) {
                start = record_.start;
                line = LogFile::Format(record_);
                return true;
            }
            ++summary_.invalid;
            if (summary_.problems.size() < kMaxProblems) {
                summary_.problems.push_back("record " + std::to_string(records_) + ": " + problem_);
            }
        }
        // A record cut off by the end of the file counts as met but invalid, so a file holding
        // nothing else is not reported as having no record. The flag keeps a further call from
        // counting it again.
        if (reader_.EndedInsideRecord() && !ended_) {
            ended_ = true;
            ++records_;
            ++summary_.invalid;
            if (summary_.problems.size() < kMaxProblems) {
                summary_.problems.push_back("record " + std::to_string(records_) +
                                            ": the file ends before its <EOR>");
            }
        }
        return false;
    }

    std::size_t Records() const { return records_; }
    static constexpr const char* kNothing = "holds no ADIF record";

    void CopyRest(TextWriter& out, MergeSummary& summary) override {
        double start = 0;
        // Called once the log has run out, so no start time is left to compare with and each
        // contact that converts is added.
        while (Next(start, line_)) {
            out.Write(line_);
            ++summary.added;
        }
    }

private:
    AdifReader reader_;
    MergeSummary& summary_;
    Ticker& ticker_;
    std::size_t records_ = 0;
    bool ended_ = false;
    std::string problem_;
    AdifRecord adif_;
    QsoRecord record_{0.0};
    std::string line_;
};

class LogSource : public MergeSource {
public:
    LogSource(TextReader& in, MergeSummary& summary, Ticker& ticker)
        : in_(in), summary_(summary), ticker_(ticker) {}

    bool Next(double& start, std::string& line) override {
        while (in_.ReadLine(line)) {
            ++records_;
            ticker_.Tick();
            // Only the start time is needed to place the line, so the rest is not parsed and the
            // text itself is carried over, with its line end and encoding put right.
            if (LogFile::Parse(line, ParseKind::StartOnly, record_)) {
                start = record_.start;
                EnsureLineEnd(line);
                ToUtf8(line);
                return true;
            }
            ++summary_.invalid;
            if (summary_.problems.size() < kMaxProblems) {
                summary_.problems.push_back("line " + std::to_string(records_) +
                                            ": no contact of a log");
            }
        }
        return false;
    }

    void CopyRest(TextWriter& out, MergeSummary& summary) override {
        while (in_.ReadLine(line_)) {
            ++records_;
            ticker_.Tick();
            EnsureLineEnd(line_);
            ToUtf8(line_);
            // Unlike Next, this copies lines that are no contact as well; only those that parse
            // count as added.
            out.Write(line_);
            if (LogFile::Parse(line_, ParseKind::StartOnly, record_)) {
                ++summary.added;
            }
        }
    }

    std::size_t Records() const { return records_; }
    static constexpr const char* kNothing = "holds no log line";

private:
    TextReader& in_;
    MergeSummary& summary_;
    Ticker& ticker_;
    std::size_t records_ = 0;
    QsoRecord record_{0.0};
    std::string line_;
};

// Moves to the next log line with a readable start time. Lines passed over on the way have no
// place in the time order, so they are left out of the new log and counted.
bool NextLogRecord(LogFile& log, std::string& line, double& start, QsoRecord& scratch,
                   MergeSummary& summary) {
    while (log.ReadLine(line)) {
        if (LogFile::Parse(line, ParseKind::StartOnly, scratch)) {
            start = scratch.start;
            EnsureLineEnd(line);
            return true;
        }
        ++summary.logLinesDropped;
    }
    return false;
}

// Source is a template parameter rather than a MergeSource reference because Records and kNothing
// belong to the concrete classes. The single pass relies on both inputs being in order of start
// time; nothing is sorted here.
template <typename Source>
MergeSummary MergeInto(const std::filesystem::path& logPath, const std::filesystem::path& otherPath,
                       const WriterFactory& writers, const JobProgress& progress) {
    MergeSummary summary;
    LogFile log(logPath);
    // The other file is only read, so a read-only one is fine. It is opened
    // without waiting (a pipe with no writer) and must be a plain file, all
    // before the log is locked.
    const int fd = ::open(otherPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        summary.error = FileErrorText("open", otherPath.string(), errno);
        summary.result = 2;
        return summary;
    }
    TextReader otherIn(fd, otherPath.string());
    struct stat st {};
    // The check uses the open descriptor, not the path, so it concerns the very file that will be
    // read even if the name is changed meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        summary.error = "Cannot read " + otherPath.string() + ": not a plain file";
        summary.result = 2;
        return summary;
    }
    if (log.IsSameFile(fd)) {
        summary.error = "Cannot read " + otherPath.string() + ": it is the log itself";
        summary.result = 2;
        return summary;
    }
    // The lock is taken before the first line is read and before the temporary file is made, so
    // the copy starts from a log already claimed for the rewrite.
    if (!log.LockForRewrite(&summary.error) || !log.OpenForReading(&summary.error)) {
        summary.result = 1;
        return summary;
    }
    std::unique_ptr<TextWriter> out = log.CreateTemporary(writers, summary.error);
    // Set up before the result of CreateTemporary is looked at, so that a failed creation is
    // cleaned up too.
    TemporaryGuard tmpGuard(log.TemporaryPath());
    if (!out) {
        summary.result = 2;
        return summary;
    }
    try {
        Ticker ticker(progress, otherIn);
        // Lets the caller show the job, or cancel it, before the first record; Tick reports only
        // at every 64th.
        ticker.Report();
        Source other(otherIn, summary, ticker);
        QsoRecord scratch(0.0);
        std::string logLine, otherLine;
        double logStart = 0, otherStart = 0;
        bool haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
        bool haveOther = other.Next(otherStart, otherLine);
        // Each side holds one pending line, and the earlier one is written and refilled. With a
        // log of 10:00 and 12:00 and another file of 11:00 and 12:00, the result is 10:00, 11:00,
        // 12:00 with one added and one duplicate.
        while (haveLog && haveOther) {
            if (logStart < otherStart) {
                out->Write(logLine);
                haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
            } else if (logStart > otherStart) {
                out->Write(otherLine);
                ++summary.added;
                haveOther = other.Next(otherStart, otherLine);
            } else {
                // On equal start times the log's own line is kept, the other is dropped, and both
                // sides advance.
                out->Write(logLine);
                ++summary.duplicates;
                haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
                haveOther = other.Next(otherStart, otherLine);
            }
        }
        if (!haveOther) {
            // The pending line was already read from the log, so it must go out before the
            // remainder. From here on lines are copied without parsing, including those that are
            // no record.
            if (haveLog) {
                out->Write(logLine);
            }
            while (log.ReadLine(logLine)) {
                EnsureLineEnd(logLine);
                out->Write(logLine);
            }
        } else {
            out->Write(otherLine);
            ++summary.added;
            other.CopyRest(*out, summary);
        }
        // Last chance to cancel, since the log is replaced shortly after.
        ticker.Report();
        if (other.Records() == 0) {
            // Not what was asked for (an empty or foreign file): say so, and
            // leave the log alone.
            summary.result = 5;
            summary.error = otherPath.string() + " " + Source::kNothing;
            // The temporary file is discarded by the guard, so no line was really dropped from the
            // log.
            summary.logLinesDropped = 0;
            return summary;
        }
        // The order matters: commit the text, destroy the writer, swap the files, and only then
        // disarm the guard, so a failure at any earlier step still removes the temporary file.
        out->Commit();
        out.reset();
        log.ReplaceWithTemporary(".bak");
        tmpGuard.Release();
    } catch (const LogFileError& e) {
        summary.result = 3;
        summary.error = e.what();
    } catch (const JobCancelled&) {
        summary.result = 4;
        summary.error = "Cancelled; the log is unchanged";
    }
    return summary;
}

}  // namespace

MergeSummary ImportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                        const WriterFactory& writers, const JobProgress& progress) {
    return MergeInto<AdifSource>(log, adif, writers, progress);
}

MergeSummary MergeLogFile(const std::filesystem::path& log, const std::filesystem::path& other,
                          const WriterFactory& writers, const JobProgress& progress) {
    return MergeInto<LogSource>(log, other, writers, progress);
}

// The name is built from the resolved path, which puts the temporary file in the target's own
// directory, where a rename can replace the target in one step.
std::filesystem::path ExportTemporaryPath(const std::filesystem::path& adif) {
    return std::filesystem::path(ResolveLink(adif).string() + ".tmp");
}

ExportSummary ExportAdif(const std::filesystem::path& logPath, const std::filesystem::path& adif,
                         const WriterFactory& writers, const JobProgress& progress,
                         AdifExportOptions options) {
    if (options.created.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        char stamp[32];
        if (::gmtime_r(&now, &utc) != nullptr &&
            std::strftime(stamp, sizeof stamp, "%Y%m%d %H%M%S", &utc) > 0) {
            options.created = stamp;
        }
    }
    ExportSummary summary;
    LogFile log(logPath);
    // A symbolic link stays in place; the file it names is replaced.
    const std::filesystem::path target = ResolveLink(adif);
    // Tested on the resolved target, so a link that leads to the log is caught as well.
    if (log.IsSameFile(target)) {
        summary.error = "Cannot export to " + adif.string() + ": it is the log itself";
        return summary;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A device or a pipe (/dev/stdout) is written as it stands; a file is
    // replaced in one step.
    const bool direct = exists && !S_ISREG(st.st_mode);
    const std::filesystem::path writePath = direct ? target : ExportTemporaryPath(target);
    if (!log.OpenForReading(&summary.error)) {
        return summary;
    }
    // Clears what an interrupted export may have left, so the writer does not start from an old
    // file with its old permissions.
    if (!direct) {
        ::unlink(writePath.c_str());
    }
    std::unique_ptr<TextWriter> out = writers(writePath, summary.error);
    if (!out) {
        return summary;
    }
    TemporaryGuard tmpGuard(writePath);
    // A device or pipe was not made by this job, and the guard would delete it, so it is disarmed
    // at once. For a replaced file, the new one takes over the old permission bits, which the
    // rename would otherwise lose.
    if (direct) {
        tmpGuard.Release();
    } else if (exists) {
        ::chmod(writePath.c_str(), st.st_mode & 07777);
    }
    try {
        out->Write(AdifExportHeader(options));
        QsoRecord record(0.0);
        std::string line;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        if (progress) {
            struct stat ls {};
            // If the size cannot be read, total stays 0, which the callback understands as
            // unknown.
            if (::stat(log.Path().c_str(), &ls) == 0) {
                total = static_cast<std::uint64_t>(ls.st_size);
            }
        }
        std::uint64_t count = 0;
        while (log.ReadLine(line)) {
            // Progress is estimated from line lengths plus one byte per line end; the closing
            // report passes total for both values, whatever the sum came to.
            done += line.size() + 1;
            if (progress && ++count % 64 == 0 && !progress(done, total)) {
                throw JobCancelled{};
            }
            // Export needs all the fields, hence the full parse, where the merge reads only the
            // start time.
            if (LogFile::Parse(line, ParseKind::Full, record)) {
                out->Write(FormatAdifRecord(record, options));
                ++summary.exported;
            }
        }
        if (progress && !progress(total, total)) {
            throw JobCancelled{};
        }
        out->Commit();
        out.reset();
        if (!direct) {
            // The target's name switches from the old file to the new one in one step, so a reader
            // finds one or the other complete. If it fails, the guard is still armed and removes
            // the temporary file.
            if (::rename(writePath.c_str(), target.c_str()) != 0) {
                throw LogFileError(FileErrorText("replace", target.string(), errno));
            }
            tmpGuard.Release();
            SyncDirectoryOf(target);
        }
        // Reached only after the commit and any rename, so each earlier exit leaves ok false.
        summary.ok = true;
    } catch (const LogFileError& e) {
        summary.error = e.what();
    } catch (const JobCancelled&) {
        summary.cancelled = true;
        summary.error = "Cancelled; " + adif.string() + " is unchanged";
    }
    return summary;
}

}  // namespace varkona
