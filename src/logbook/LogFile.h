#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "logbook/QsoRecord.h"
#include "logbook/TextReader.h"
#include "logbook/TextWriter.h"

namespace varkona {

// How much of a log line Parse reads: everything, or only what ordering by
// start time needs (import and merge).
enum class ParseKind { Full, StartOnly };

// The log file: one contact per line, 19 fields each followed by ";". On disk
// lines end with CR LF; in memory with LF. A LogFile object is short-lived: an
// operation makes one, runs and drops it, which closes the file.
class LogFile {
public:
    static constexpr const char* kFileName = "Varkona.log";

    // A log reached through a symbolic link (or a chain of them) is read and
    // rewritten where the link points, so the link stays in place; a link
    // whose target does not exist yet gets its target created. Only a regular
    // file is ever opened as the log: a device, a FIFO, a socket or a folder
    // in its place is refused with an error (checked on the opened descriptor,
    // and a FIFO never blocks the open), and nothing is replaced.
    explicit LogFile(std::filesystem::path path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path TemporaryPath() const;
    std::filesystem::path BackupPath(const std::string& extension) const;

    // Opens the log for reading, creating an empty log when none exists (the
    // file is never truncated). Returns false, with the reason in *error, when
    // the log cannot be opened.
    bool OpenForReading(std::string* error = nullptr);
    // Next line with its "\n" line end (the last line may lack it); false at the
    // end. Needs OpenForReading. Read errors throw LogFileError.
    bool ReadLine(std::string& line);
    void Close();

    // Parses one log line. False (and record.valid clear) when a separator is
    // missing or field 3 does not hold a date-time. The StartOnly kind leaves
    // number, call, mode and the frequencies as they were.
    static bool Parse(std::string_view line, ParseKind kind, QsoRecord& record);

    // The record as a log line ending in "\n". Upper-cases the record's call and
    // sets its frequency2 to the written value. A ";" inside a text is written
    // as "," and a line break as a space, so a typed text can never split the
    // line.
    static std::string Format(QsoRecord& record);

    // Appends the record as one line, flushed to disk. False, with the reason in
    // *error, when the log cannot be opened or written, or another rewrite
    // keeps it busy for a few seconds; a failed write leaves the log as it was.
    // An import or merge that is still making progress is waited for.
    bool Append(QsoRecord& record, std::string* error = nullptr);
    // The same without any wait: kBusy (nothing written) while another
    // process holds the log's lock.
    enum class AppendResult { kWritten, kBusy, kFailed };
    AppendResult AppendIfFree(QsoRecord& record, std::string* error = nullptr);

    // Starts a scan: with a filter, only lines whose upper-case copy contains
    // the upper-case filter text are returned. Every returned line is parsed in
    // full. Scan and Next return false at the end of the file and at the first
    // line that passes the filter but is no record.
    bool Scan(std::optional<std::string> filter, QsoRecord& first);
    bool Next(QsoRecord& record);

    // Rewrites go through Path() + ".tmp": CreateTemporary removes an old
    // temporary file and makes a new one with the log's permissions (nullptr and
    // *error set on failure); after the writer is committed,
    // ReplaceWithTemporary keeps the previous log as Path() + extension and
    // renames the temporary file over the log in one atomic step, so the log
    // exists and is complete at every moment. It throws LogFileError only when
    // the rename fails, and the log is then unchanged.
    //
    // LockForRewrite waits until no other Varkona process is rewriting or
    // appending to the log and holds it off until ReplaceWithTemporary or the
    // end of this object, so a contact saved meanwhile is never lost. False
    // when the log cannot be opened or stays busy for a few seconds; with
    // `wait` false (a window, which must not stop) also when it is busy now,
    // with a message saying so.
    bool LockForRewrite(std::string* error = nullptr, bool wait = true);
    // Removes a temporary file a killed rewrite left behind. Only done when no
    // rewrite runs (the lock is free) and the file is a plain file of ours, so
    // a rewrite in progress is never disturbed. Call at start-up.
    void RemoveStaleTemporary();
    // Whether the path names the log file itself (same device and inode, so a
    // hard link, a symbolic link or another spelling is caught too).
    bool IsSameFile(const std::filesystem::path& other) const;
    bool IsSameFile(int fd) const;
    std::unique_ptr<TextWriter> CreateTemporary(const WriterFactory& factory, std::string& error);
    void ReplaceWithTemporary(const std::string& backupExtension);

private:
    std::filesystem::path path_;
    void Unlock();
    AppendResult AppendWaiting(QsoRecord& record, std::string* error, int waitMs);

    std::unique_ptr<TextReader> reader_;
    int lockFd_ = -1;
    std::string line_;
    std::string upperLine_;
    std::optional<std::string> filter_;
};

// ASCII upper case; other bytes (UTF-8 sequences) are left as they are.
std::string AsciiUpper(std::string_view text);

// A text as it may stand in a log field: ";" becomes "," and a line break
// (CR, LF or CR LF) a space.
std::string CleanLogField(std::string_view text);

}  // namespace varkona
