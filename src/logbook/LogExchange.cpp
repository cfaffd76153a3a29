#include "logbook/LogExchange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "logbook/Adif.h"
#include "logbook/LogFile.h"
#include "logbook/LogFileError.h"
#include "logbook/TextReader.h"

namespace varkona {

namespace {

void EnsureLineEnd(std::string& line) {
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
}

// Logs from Windows programs hold 8-bit text; this log is UTF-8.
void ToUtf8(std::string& line) {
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
    AdifSource(TextReader& in, MergeSummary& summary) : reader_(in), summary_(summary) {}

    bool Next(double& start, std::string& line) override {
        while (reader_.Next(adif_)) {
            if (AdifToQso(adif_, record_)) {
                start = record_.start;
                line = LogFile::Format(record_);
                return true;
            }
            ++summary_.invalid;
        }
        if (reader_.EndedInsideRecord()) {
            ++summary_.invalid;
        }
        return false;
    }

    void CopyRest(TextWriter& out, MergeSummary& summary) override {
        double start = 0;
        while (Next(start, line_)) {
            out.Write(line_);
            ++summary.added;
        }
    }

private:
    AdifReader reader_;
    MergeSummary& summary_;
    AdifRecord adif_;
    QsoRecord record_{0.0};
    std::string line_;
};

class LogSource : public MergeSource {
public:
    LogSource(TextReader& in, MergeSummary& summary) : in_(in), summary_(summary) {}

    bool Next(double& start, std::string& line) override {
        while (in_.ReadLine(line)) {
            if (LogFile::Parse(line, ParseKind::StartOnly, record_)) {
                start = record_.start;
                EnsureLineEnd(line);
                ToUtf8(line);
                return true;
            }
            ++summary_.invalid;
        }
        return false;
    }

    void CopyRest(TextWriter& out, MergeSummary& summary) override {
        while (in_.ReadLine(line_)) {
            EnsureLineEnd(line_);
            ToUtf8(line_);
            out.Write(line_);
            if (LogFile::Parse(line_, ParseKind::StartOnly, record_)) {
                ++summary.added;
            }
        }
    }

private:
    TextReader& in_;
    MergeSummary& summary_;
    QsoRecord record_{0.0};
    std::string line_;
};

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

template <typename Source>
MergeSummary MergeInto(const std::filesystem::path& logPath, const std::filesystem::path& otherPath,
                       const WriterFactory& writers) {
    MergeSummary summary;
    LogFile log(logPath);
    if (!log.LockForRewrite(&summary.error) || !log.OpenForReading(&summary.error)) {
        summary.result = 1;
        return summary;
    }
    // The other file is only read, so a read-only one is fine.
    const int fd = ::open(otherPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        summary.error = FileErrorText("open", otherPath.string(), errno);
        summary.result = 2;
        return summary;
    }
    TextReader otherIn(fd, otherPath.string());
    std::unique_ptr<TextWriter> out = log.CreateTemporary(writers, summary.error);
    if (!out) {
        summary.result = 2;
        return summary;
    }
    try {
        Source other(otherIn, summary);
        QsoRecord scratch(0.0);
        std::string logLine, otherLine;
        double logStart = 0, otherStart = 0;
        bool haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
        bool haveOther = other.Next(otherStart, otherLine);
        while (haveLog && haveOther) {
            if (logStart < otherStart) {
                out->Write(logLine);
                haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
            } else if (logStart > otherStart) {
                out->Write(otherLine);
                ++summary.added;
                haveOther = other.Next(otherStart, otherLine);
            } else {
                out->Write(logLine);
                ++summary.duplicates;
                haveLog = NextLogRecord(log, logLine, logStart, scratch, summary);
                haveOther = other.Next(otherStart, otherLine);
            }
        }
        if (!haveOther) {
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
        out->Commit();
        out.reset();
        log.ReplaceWithTemporary(".bak");
    } catch (const LogFileError& e) {
        summary.result = 3;
        summary.error = e.what();
    }
    return summary;
}

}  // namespace

MergeSummary ImportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                        const WriterFactory& writers) {
    return MergeInto<AdifSource>(log, adif, writers);
}

MergeSummary MergeLogFile(const std::filesystem::path& log, const std::filesystem::path& other,
                          const WriterFactory& writers) {
    return MergeInto<LogSource>(log, other, writers);
}

ExportSummary ExportAdif(const std::filesystem::path& logPath, const std::filesystem::path& adif,
                         const WriterFactory& writers) {
    ExportSummary summary;
    LogFile log(logPath);
    if (!log.OpenForReading(&summary.error)) {
        return summary;
    }
    std::unique_ptr<TextWriter> out = writers(adif, summary.error);
    if (!out) {
        return summary;
    }
    try {
        out->Write(AdifExportHeader());
        QsoRecord record(0.0);
        std::string line;
        while (log.ReadLine(line)) {
            if (LogFile::Parse(line, ParseKind::Full, record)) {
                out->Write(FormatAdifRecord(record));
                ++summary.exported;
            }
        }
        out->Commit();
        summary.ok = true;
    } catch (const LogFileError& e) {
        summary.error = e.what();
    }
    return summary;
}

}  // namespace varkona
