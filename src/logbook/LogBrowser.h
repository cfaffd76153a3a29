#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logbook/QsoRecord.h"
#include "logbook/TextWriter.h"

namespace varkona {

// Search text that lists the whole log.
inline constexpr std::string_view kWholeLog = "/";

// The contacts of a search, in log-file order: "/" lists the whole log, any
// other text (empty included) filters on the upper-case text as a substring of
// the upper-case line. The list stops at the first line that passes the filter
// but is no record.
std::vector<QsoRecord> SearchLog(const std::filesystem::path& log, std::string_view text);

// What the log browser's filter box keeps: every part left empty keeps all.
struct LogFilter {
    std::string call;            // part of the call, any case
    std::string band;            // ADIF band name ("20m"), any case
    std::string mode;            // the logged mode name, any case
    std::optional<double> from;  // first day kept (a day count at 00:00 UTC)
    std::optional<double> to;    // last day kept (a day count at 00:00 UTC)
};

bool MatchesFilter(const QsoRecord& record, const LogFilter& filter);

// A day typed into the filter's date fields: "YYYY-MM-DD" (also "YYYYMMDD");
// nothing when it is no calendar date.
std::optional<double> ParseFilterDay(std::string_view text);

// Whether a log line belongs to a row of the search results: it contains the
// row's call, parses in full, and its start (to the second), mode and call
// equal the row's.
bool LineBelongsToRow(std::string_view line, const QsoRecord& row);

enum class RewriteStatus {
    Done,       // the log was rewritten
    NotOpened,  // the log or the temporary file could not be opened; nothing changed
    NotFound,   // no line belongs to the row; nothing changed
    Cancelled,  // the edit was cancelled; nothing changed
    Failed,     // a file error; the log is as it was, error holds the text
};

struct RewriteResult {
    RewriteStatus status = RewriteStatus::NotOpened;
    std::string error;
};

// Field values of the "Edit QSO" dialog.
struct QsoEdit {
    double start = 0;
    double kilohertz = 0;
    std::string mode;
    std::string call;
    std::string name;
    std::string qth;
    std::string rstReceived;
    std::string rstSent;
    std::string notes;
};

// What the dialog shows for a record.
QsoEdit QsoEditFromRecord(const QsoRecord& record);
// Takes the dialog's values into the record: both frequencies become the kHz
// value in whole hertz (rounded), end becomes start; number, the two further
// dates and text1 to text5 stay.
void ApplyQsoEdit(const QsoEdit& edit, QsoRecord& record);

// Finds the first line that belongs to the row and hands its record to edit
// (which publishes it and runs the dialog); when edit returns true the changed
// record replaces that line in place. The log is rewritten through "<log>.tmp"
// with the backup "<log>.old".
//
// With `waitForLock` false (the window) a log another program holds is not
// waited for: NotOpened at once, with the reason in error.
RewriteResult EditLogEntry(const std::filesystem::path& log, const QsoRecord& row,
                           const std::function<bool(QsoRecord& record)>& edit,
                           const WriterFactory& writers = DefaultWriterFactory(),
                           bool waitForLock = true);

// Deletes one log line per selected row (rows in list order): each line is
// removed for the first still-selected row it belongs to. removedRows receives
// the indices of the rows whose line was deleted.
RewriteResult DeleteLogEntries(const std::filesystem::path& log,
                               const std::vector<QsoRecord>& selectedRows,
                               std::vector<std::size_t>& removedRows,
                               const WriterFactory& writers = DefaultWriterFactory(),
                               bool waitForLock = true);

// One line of the plain-text export of a row:
// "05-Jan-2003 14:30:00   14070.000 BPSK   N0CALL         599 579 John       Kiev tnx"
std::string FormatQsoTextLine(const QsoRecord& row);

// The row's frequency in kHz as shown in the list, "%11.3f".
std::string FormatKilohertzColumn(std::int32_t hertz);

// Writes the rows to a text file (CR LF line ends). False with error set when
// the file cannot be created or written.
bool WriteQsoText(const std::filesystem::path& file, const std::vector<QsoRecord>& rows,
                  std::string& error, const WriterFactory& writers = DefaultWriterFactory());

}  // namespace varkona
