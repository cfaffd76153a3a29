#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/AirText.h"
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
// FREQ in MHz or else BAND must give the frequency; TIME_OFF (with
// QSO_DATE_OFF, else the day that keeps it after TIME_ON) gives the end when it
// is valid. False when the record is
// not usable; *problem then names the field at fault.
bool AdifToQso(const AdifRecord& adif, QsoRecord& record, std::string* problem = nullptr);

// How an export is laid out.
enum class AdifLayout {
    // ADIF 3.1: header fields (ADIF_VER, PROGRAMID, PROGRAMVERSION,
    // CREATED_TIMESTAMP) before <EOH>; modes as MODE and SUBMODE; BAND, and
    // FREQ in MHz to the hertz. What other loggers and QSL services expect.
    Adif3,
    // The program's first export layout: a free-text header line, <EOH>, then
    // <ADIF_VER:4>1.00 (which other readers take as part of the first record);
    // the logged mode name verbatim as MODE; FREQ to the kilohertz; no BAND.
    Legacy,
};

struct AdifExportOptions {
    AdifLayout layout = AdifLayout::Adif3;
    std::string programVersion = "1.7";
    // CREATED_TIMESTAMP as "YYYYMMDD HHMMSS" (UTC); left out when empty.
    std::string created;
    // The operator's own call (ADIF 3: STATION_CALLSIGN and OPERATOR in each
    // record) and Maidenhead locator (MY_GRIDSQUARE); each left out when empty.
    std::string stationCallsign;
    std::string myGridsquare;
};

// The export file's header and one record as an ADIF line (LF line ends).
std::string AdifExportHeader(const AdifExportOptions& options = {});
// ADIF 3 records also carry TIME_OFF (and QSO_DATE_OFF when the contact ended
// on a later day) and the station fields of `options`.
std::string FormatAdifRecord(const QsoRecord& record, AdifLayout layout = AdifLayout::Adif3);
std::string FormatAdifRecord(const QsoRecord& record, const AdifExportOptions& options);

// ADIF 3.1's MODE and SUBMODE for a logged mode name ("BPSK", "QPSK",
// "BPSK63", ...). Modes with no ADIF counterpart (FSK31, FSK63) give an empty
// MODE; a name ADIF already knows as a mode is passed on as it stands.
struct AdifMode {
    std::string mode;
    std::string submode;
};
AdifMode AdifModeForLogMode(std::string_view logMode);
// The logged mode name for an ADIF MODE and SUBMODE (either may be empty):
// PSK with BPSK31/PSK31 is "BPSK", QPSK31 is "QPSK", PSK63/BPSK63 is "BPSK63";
// another submode is kept as it stands, and without one the MODE is.
std::string LogModeForAdif(std::string_view mode, std::string_view submode);

// The ADIF band ("20m", "70cm") of a frequency in Hz; empty outside every band.
std::string AdifBandForHertz(std::int64_t hertz);

// A Maidenhead locator as MY_GRIDSQUARE takes it: "JO01" or "JO01ab" (field
// letters upper, subsquare letters lower, up to ten characters, blanks
// dropped); empty when the text is no locator.
std::string NormaliseGridsquare(std::string_view locator);

// Text of an ADIF file that is not UTF-8, read as ISO 8859-1 (the character
// set older ADIF files were written in).
std::string Latin1ToUtf8(std::string_view text);

}  // namespace varkona
