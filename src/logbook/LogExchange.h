#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "logbook/TextWriter.h"

namespace varkona {

// Outcome of an ADIF import or a merge of another log.
struct MergeSummary {
    // 0 done; 1 the log cannot be opened; 2 the other file or the temporary
    // file cannot be opened; 3 a file error stopped the rewrite. For 1 to 3 the
    // log is exactly as it was.
    int result = 0;
    std::string error;                // the reason, for results 1 to 3
    std::size_t added = 0;            // contacts written into the log
    std::size_t duplicates = 0;       // contacts dropped: the log has one with that start time
    std::size_t invalid = 0;          // ADIF records or lines of the other log that are no contact
    std::size_t logLinesDropped = 0;  // lines of the log that are no record, met during the merge
};

// Merges the contacts of an ADIF file into the log in order of start time: a
// contact whose start time equals that of one already in the log is dropped.
// The log is rewritten through "<log>.tmp"; the previous log stays as
// "<log>.bak".
MergeSummary ImportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                        const WriterFactory& writers = DefaultWriterFactory());

// The same for another log file in this program's line format; its lines are
// copied as they stand, except that a line that is not UTF-8 is read as
// Latin-1 (logs written on Windows) and converted.
MergeSummary MergeLogFile(const std::filesystem::path& log, const std::filesystem::path& other,
                          const WriterFactory& writers = DefaultWriterFactory());

struct ExportSummary {
    bool ok = false;
    std::string error;
    std::size_t exported = 0;
};

// Writes every record of the log to an ADIF file, replacing it. Lines that are
// no record are skipped.
ExportSummary ExportAdif(const std::filesystem::path& log, const std::filesystem::path& adif,
                         const WriterFactory& writers = DefaultWriterFactory());

}  // namespace varkona
