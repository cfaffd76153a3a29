#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "logbook/Adif.h"
#include "logbook/TextWriter.h"

namespace varkona {

// Progress of an import, merge or export, reported now and then from the
// thread that runs it: bytes of the input read so far and its size (0 when
// unknown). Returning false cancels the job; a cancelled job leaves the log
// and the export file exactly as they were.
using JobProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Outcome of an ADIF import or a merge of another log.
struct MergeSummary {
    // 0 done; 1 the log cannot be opened; 2 the other file or the temporary
    // file cannot be opened, or the other file is no plain file or is the log
    // itself; 3 a file error stopped the rewrite; 4 cancelled; 5 the other
    // file holds no record at all. For 1 to 5 the log is exactly as it was.
    int result = 0;
    std::string error;                // the reason, for results 1 to 5
    std::size_t added = 0;            // contacts written into the log
    std::size_t duplicates = 0;       // contacts dropped: the log has one with that start time
    std::size_t invalid = 0;          // ADIF records or lines of the other log that are no contact
    std::size_t logLinesDropped = 0;  // lines of the log that are no record, met during the merge
    // Why records were invalid, as "record 3: QSO_DATE ..." (the first few).
    std::vector<std::string> problems;
};

// Merges the contacts of an ADIF file into the log in order of start time: a
// contact whose start time equals that of one already in the log is dropped.
// The log is rewritten through "<log>.tmp" (removed again on any failure);
// the previous log stays as "<log>.bak". A file without a single record
// leaves the log untouched. Only plain files are read, and never the log
// itself.
MergeSummary ImportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                        const WriterFactory& writers = DefaultWriterFactory(),
                        const JobProgress& progress = {});

// The same for another log file in this program's line format; its lines are
// copied as they stand, except that a line that is not UTF-8 is read as
// Latin-1 (logs written on Windows) and converted.
MergeSummary MergeLogFile(const std::filesystem::path& log, const std::filesystem::path& other,
                          const WriterFactory& writers = DefaultWriterFactory(),
                          const JobProgress& progress = {});

struct ExportSummary {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    std::size_t exported = 0;
};

// Writes every record of the log to an ADIF file, replacing it. Lines that are
// no record are skipped. An existing file is replaced in one step through a
// temporary file beside it, so it is either the old or the new export at any
// moment; on failure the old one stays. The log itself is never a target.
// ADIF 3.1 unless the options ask for the old layout; an empty creation time in
// the options is filled with the current time.
ExportSummary ExportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                         const WriterFactory& writers = DefaultWriterFactory(),
                         const JobProgress& progress = {}, AdifExportOptions options = {});

// The temporary file an export to this path writes first.
std::filesystem::path ExportTemporaryPath(const std::filesystem::path& adif);

}  // namespace varkona
