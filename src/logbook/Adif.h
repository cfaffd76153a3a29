#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logbook/QsoRecord.h"
#include "logbook/TextReader.h"

namespace varkona {

// One ADIF field; the name is kept in upper case, the value as UTF-8.
struct AdifField {
    std::string name;
    std::string value;
};

struct AdifRecord {
    std::vector<AdifField> fields;
    // Set when the record grew beyond what the reader keeps; it is then no
    // usable record.
    bool oversized = false;

    // Value of the field with this name (compared as whole names, in any case);
    // the first one when a name repeats.
    std::optional<std::string_view> Find(std::string_view name) const;
};

// Streaming ADIF reader: walks the input tag by tag ("<NAME:LEN[:TYPE]>VALUE"),
// so a value is taken by its length and never searched for tags. Tag names are
// matched in any case; text outside tags (a preamble, comments) is skipped;
// "<EOH>" drops what came before it; "<EOR>" ends a record. Values that are not
// valid UTF-8 are read as Latin-1. Memory use does not grow with the file.
class AdifReader {
public:
    explicit AdifReader(TextReader& in) : in_(in) {}

    // The next record with at least one field; false at the end of the input.
    bool Next(AdifRecord& record);
    // Whether the input ended inside a record that had fields but no "<EOR>".
    bool EndedInsideRecord() const { return endedInsideRecord_; }

private:
    bool ReadTag(AdifRecord& record, bool& endOfRecord);
    std::string ReadValue(std::size_t length);

    TextReader& in_;
    bool endedInsideRecord_ = false;
    std::size_t heldBytes_ = 0;
};

// Frequency in MHz for an ADIF band name ("20m", "70CM"), or nothing.
std::optional<double> AdifBandMegahertz(std::string_view band);

// Converts an ADIF record to a log record: CALL, QSO_DATE (YYYYMMDD, a real
// calendar date) and TIME_ON (HHMM or HHMMSS within the day) are required, and
// FREQ in MHz or else BAND must give the frequency. False when the record is
// not usable; *problem then names the field at fault.
bool AdifToQso(const AdifRecord& adif, QsoRecord& record, std::string* problem = nullptr);

// The export file's header and one record as an ADIF line (LF line ends).
std::string AdifExportHeader();
std::string FormatAdifRecord(const QsoRecord& record);

// UTF-8 helpers for reading ADIF text.
bool IsValidUtf8(std::string_view text);
std::string Latin1ToUtf8(std::string_view text);

}  // namespace varkona
