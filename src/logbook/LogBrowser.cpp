/*
 * Searches the log, edits or deletes entries, exports rows as text and filters records by call,
 * band, mode and day. An edit or delete works on a copy: Begin locks the log and creates a
 * temporary file, the lines are copied across with the change applied, and Finish puts the copy in
 * the log's place or Abandon drops it. LineBelongsToRow finds a row's line again by its content,
 * not by a position in the file.
 */
#include "logbook/LogBrowser.h"

#include <unistd.h>

#include <charconv>
#include <memory>
#include <optional>

#include "logbook/Adif.h"
#include "logbook/LogDate.h"
#include "logbook/LogFile.h"
#include "logbook/LogFileError.h"

namespace varkona {

namespace {

// Pads or leaves a text to a width counted in characters, so UTF-8 names line
// up like ASCII ones.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool left) {
    std::size_t chars = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "Jörg" is four
        // characters in five bytes and gets six spaces at width 10. A text longer than the width
        // is kept whole and shifts the columns after it.
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            ++chars;
        }
    }
    const std::string pad(chars < width ? width - chars : 0, ' ');
    if (!left) {
        out += pad;
    }
    out += text;
    if (left) {
        out += pad;
    }
}

struct Rewrite {
    LogFile log;
    std::unique_ptr<TextWriter> out;
};

// Opens the log and the temporary file; nullopt-like failure via status.
bool Begin(Rewrite& rw, const WriterFactory& writers, RewriteResult& result, bool waitForLock) {
    if (!rw.log.LockForRewrite(&result.error, waitForLock) ||
        !rw.log.OpenForReading(&result.error)) {
        result.status = RewriteStatus::NotOpened;
        return false;
    }
    rw.out = rw.log.CreateTemporary(writers, result.error);
    if (!rw.out) {
        result.status = RewriteStatus::NotOpened;
        return false;
    }
    return true;
}

void Abandon(Rewrite& rw) {
    rw.out.reset();
    rw.log.Close();
    ::unlink(rw.log.TemporaryPath().c_str());
}

// The copy must be committed and its writer destroyed before it takes the log's place. An
// exception from Commit skips the replacement.
void Finish(Rewrite& rw) {
    rw.out->Commit();
    rw.out.reset();
    rw.log.ReplaceWithTemporary(".old");
}

// A line without an end would run into whatever is written after it. The caller's string is
// changed too.
void WriteLine(TextWriter& out, std::string& line) {
    if (line.empty() || line.back() != '\n') {
        line += '\n';
    }
    out.Write(line);
}

}  // namespace

std::vector<QsoRecord> SearchLog(const std::filesystem::path& log, std::string_view text) {
    std::vector<QsoRecord> rows;
    LogFile file(log);
    std::optional<std::string> filter;
    if (text != kWholeLog) {
        filter = std::string(text);
    }
    QsoRecord record(0.0);
    try {
        for (bool ok = file.Scan(filter, record); ok; ok = file.Next(record)) {
            rows.push_back(record);
        }
    } catch (const LogFileError&) {
        // A read error ends the list like the end of the file.
    }
    return rows;
}

bool LineBelongsToRow(std::string_view line, const QsoRecord& row) {
    // This cheap test skips lines before a full parse; the exact call is compared afterwards, so
    // "X1" inside "DX1Y" does not match.
    if (line.find(row.call) == std::string_view::npos) {
        return false;
    }
    QsoRecord record(0.0);
    // Start in whole seconds, mode and call identify an entry; name, notes and frequency do not
    // count, so two entries equal in those three cannot be told apart.
    return LogFile::Parse(line, ParseKind::Full, record) &&
           logdate::ToSeconds(record.start) == logdate::ToSeconds(row.start) &&
           record.mode == row.mode && record.call == row.call;
}

QsoEdit QsoEditFromRecord(const QsoRecord& record) {
    QsoEdit e;
    e.start = record.start;
    e.kilohertz = record.frequency * 0.001;
    e.mode = record.mode;
    e.call = record.call;
    e.name = record.name;
    e.qth = record.qth;
    e.rstReceived = record.rstReceived;
    e.rstSent = record.rstSent;
    e.notes = record.notes;
    return e;
}

void ApplyQsoEdit(const QsoEdit& edit, QsoRecord& record) {
    record.start = edit.start;
    record.end = edit.start;
    // Adding half a hertz rounds instead of truncating: 14070.123 kHz may multiply out to just
    // under 14070123 and still becomes 14070123. Values outside the 32-bit range, and NaN, become
    // 0.
    const double hz = edit.kilohertz * 1000.0 + 0.5;
    const std::int32_t value = hz >= 0.0 && hz < 2147483648.0 ? static_cast<std::int32_t>(hz) : 0;
    record.frequency = value;
    record.frequency2 = value;
    record.mode = edit.mode;
    record.call = edit.call;
    record.name = edit.name;
    record.qth = edit.qth;
    record.rstReceived = edit.rstReceived;
    record.rstSent = edit.rstSent;
    record.notes = edit.notes;
}

// Only the first matching line is handed to the edit callback; later ones, even equal ones, are
// copied as they are. The callback runs between Begin and Finish, with the log locked and partly
// copied.
RewriteResult EditLogEntry(const std::filesystem::path& log, const QsoRecord& row,
                           const std::function<bool(QsoRecord& record)>& edit,
                           const WriterFactory& writers, bool waitForLock) {
    RewriteResult result;
    Rewrite rw{LogFile(log), nullptr};
    if (!Begin(rw, writers, result, waitForLock)) {
        return result;
    }
    try {
        std::string line;
        bool found = false;
        while (rw.log.ReadLine(line)) {
            if (!found && LineBelongsToRow(line, row)) {
                found = true;
                QsoRecord record(0.0);
                // The result needs no check: LineBelongsToRow has just parsed the same line
                // successfully.
                LogFile::Parse(line, ParseKind::Full, record);
                if (!edit(record)) {
                    Abandon(rw);
                    result.status = RewriteStatus::Cancelled;
                    return result;
                }
                line = LogFile::Format(record);
            }
            WriteLine(*rw.out, line);
        }
        if (!found) {
            Abandon(rw);
            result.status = RewriteStatus::NotFound;
            return result;
        }
        Finish(rw);
        result.status = RewriteStatus::Done;
    } catch (const LogFileError& e) {
        result.status = RewriteStatus::Failed;
        result.error = e.what();
    }
    return result;
}

// removedRows receives indices into selectedRows in the order of the log's lines: if row 1 stands
// before row 0 in the file, it becomes {1, 0}. Rows with no matching line are left out, and one
// match is enough for Done.
RewriteResult DeleteLogEntries(const std::filesystem::path& log,
                               const std::vector<QsoRecord>& selectedRows,
                               std::vector<std::size_t>& removedRows, const WriterFactory& writers,
                               bool waitForLock) {
    removedRows.clear();
    RewriteResult result;
    Rewrite rw{LogFile(log), nullptr};
    if (!Begin(rw, writers, result, waitForLock)) {
        return result;
    }
    // Each selected row takes out one line at most. With two identical entries, selecting one
    // removes the first and keeps the second; selecting both removes both.
    std::vector<bool> stillSelected(selectedRows.size(), true);
    try {
        std::string line;
        while (rw.log.ReadLine(line)) {
            bool deleted = false;
            if (removedRows.size() < selectedRows.size()) {
                for (std::size_t i = 0; i < selectedRows.size(); ++i) {
                    if (stillSelected[i] && LineBelongsToRow(line, selectedRows[i])) {
                        stillSelected[i] = false;
                        removedRows.push_back(i);
                        deleted = true;
                        break;
                    }
                }
            }
            if (!deleted) {
                WriteLine(*rw.out, line);
            }
        }
        if (removedRows.empty()) {
            Abandon(rw);
            result.status = RewriteStatus::NotFound;
            return result;
        }
        Finish(rw);
        result.status = RewriteStatus::Done;
    } catch (const LogFileError& e) {
        // A failed rewrite reports no row as removed, even if some lines had already been left out
        // of the copy.
        removedRows.clear();
        result.status = RewriteStatus::Failed;
        result.error = e.what();
    }
    return result;
}

std::string FormatKilohertzColumn(std::int32_t hertz) {
    char buf[32];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, hertz * 0.001, std::chars_format::fixed, 3);
    std::string out;
    AppendPadded(out, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), 11, false);
    return out;
}

std::string FormatQsoTextLine(const QsoRecord& row) {
    std::string out = logdate::Format(row.start, "%d-%b-%Y %H:%M:%S");
    out += ' ';
    AppendPadded(out, FormatKilohertzColumn(row.frequency), 11, false);
    out += ' ';
    AppendPadded(out, row.mode, 6, true);
    out += ' ';
    AppendPadded(out, row.call, 14, true);
    out += ' ';
    AppendPadded(out, row.rstSent, 3, true);
    out += ' ';
    AppendPadded(out, row.rstReceived, 3, true);
    out += ' ';
    AppendPadded(out, row.name, 10, true);
    out += ' ';
    AppendPadded(out, row.qth, 20, true);
    out += ' ';
    out += row.notes;
    out += '\n';
    return out;
}

// Commit runs only after all rows were written, also when there are none; a LogFileError on the
// way skips it.
bool WriteQsoText(const std::filesystem::path& file, const std::vector<QsoRecord>& rows,
                  std::string& error, const WriterFactory& writers) {
    std::unique_ptr<TextWriter> out = writers(file, error);
    if (!out) {
        return false;
    }
    try {
        for (const auto& row : rows) {
            out->Write(FormatQsoTextLine(row));
        }
        out->Commit();
    } catch (const LogFileError& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace varkona

namespace varkona {

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

// All criteria that are set must hold, and an empty one is ignored. The call may match in part, so
// "x1" finds "DX1Y", while band and mode must match whole; case does not matter.
bool MatchesFilter(const QsoRecord& record, const LogFilter& filter) {
    if (!filter.call.empty() && Upper(record.call).find(Upper(filter.call)) == std::string::npos) {
        return false;
    }
    if (!filter.band.empty() && Upper(AdifBandForHertz(record.frequency)) != Upper(filter.band)) {
        return false;
    }
    if (!filter.mode.empty() && Upper(record.mode) != Upper(filter.mode)) {
        return false;
    }
    // With from and to both at day 45000, starts from 45000.0 up to but not including 45001.0
    // pass.
    if (filter.from && record.start < *filter.from) {
        return false;
    }
    // The "to" day is kept whole.
    if (filter.to && record.start >= *filter.to + 1.0) {
        return false;
    }
    return true;
}

// Dashes and spaces are dropped wherever they stand, so "2024-03-05" and "20240305" mean the same
// day. "2024-3-5" leaves six digits and is refused.
std::optional<double> ParseFilterDay(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c != '-' && c != ' ') {
            return std::nullopt;
        }
    }
    if (digits.size() != 8) {
        return std::nullopt;
    }
    const int y = std::stoi(digits.substr(0, 4));
    const int m = std::stoi(digits.substr(4, 2));
    const int d = std::stoi(digits.substr(6, 2));
    if (y < 1900 || m < 1 || m > 12 || d < 1 || d > 31) {
        return std::nullopt;
    }
    const double day = logdate::FromCivil(y, m, d);
    // The range test above lets day 31 through for any month; converting back and comparing the
    // day catches a date the month does not have.
    if (logdate::ToCivil(day).day != d) {
        return std::nullopt;  // 31 April
    }
    return day;
}

}  // namespace varkona
