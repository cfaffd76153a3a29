/*
 * Converts between ADIF text and log records in both directions. On import, AdifReader::Next walks
 * the input through ReadTag and ReadValue until an end-of-record tag, and AdifToQso then checks
 * the collected fields and fills a QsoRecord. On export, AdifExportHeader gives the head of the
 * file and FormatAdifRecord the text of one contact. Mode names pass through AdifModeForLogMode on
 * the way out and LogModeForAdif on the way in; the exporter runs both to see whether the logged
 * name would survive the round trip, and stores it in a field of its own if not.
 */
#include "logbook/Adif.h"
#include "base/StringUtil.h"

#include "base/AirText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "logbook/LogDate.h"
#include "logbook/LogFile.h"

namespace varkona {

namespace {

// Largest value length taken as a tag; anything longer is text, so one broken
// length cannot swallow the rest of the file.
constexpr std::size_t kMaxValueLength = 1 << 20;
// Largest amount of field text kept for one record.
constexpr std::size_t kMaxRecordBytes = 4 << 20;
// A longer run of name characters is no tag: the scan stops after 64, and the byte that follows is
// then neither ">" nor ":".
constexpr std::size_t kMaxNameLength = 64;

// Takes the int that Peek returns, so the negative end-of-input value is simply no space. The same
// holds for the other character tests here.
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsNameChar(int c) {
    return c > ' ' && c != ':' && c != '<' && c != '>' && c != ',' && c != '{' && c != '}' &&
           c != 0x7f;
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

bool IsAlnum(int c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Folds ASCII letters only; all other bytes, including those of UTF-8 characters, must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool HasHighBytes(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
// counts once. The text need not be valid UTF-8.
std::size_t CodePoints(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            ++n;
        }
    }
    return n;
}

// The decimal number of text[pos, pos + width), which must be all digits.
bool Digits(std::string_view text, std::size_t pos, std::size_t width, int& value) {
    // The output is written even on failure: "12x4" returns false with 12 in value.
    value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (i >= text.size() || !IsDigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// YYYYMMDD, a date of the calendar from the year 1900 on (the log's dates
// count days from the end of 1899).
bool ParseAdifDate(std::string_view text, int& y, int& m, int& d) {
    text = TrimSpace(text);
    // The order of the tests matters: the month is known to be 1 to 12 before DaysInMonth uses it
    // as an array index. 20000229 passes, while 19000229 fails because 1900 was no leap year.
    return text.size() == 8 && Digits(text, 0, 4, y) && Digits(text, 4, 2, m) &&
           Digits(text, 6, 2, d) && y >= 1900 && m >= 1 && m <= 12 && d >= 1 &&
           d <= DaysInMonth(y, m);
}

// HHMM or HHMMSS within one day.
bool ParseAdifTime(std::string_view text, int& h, int& m, int& s) {
    text = TrimSpace(text);
    // HHMM carries no seconds, so they count as zero.
    s = 0;
    if (text.size() != 4 && text.size() != 6) {
        return false;
    }
    return Digits(text, 0, 2, h) && Digits(text, 2, 2, m) &&
           (text.size() == 4 || Digits(text, 4, 2, s)) && h <= 23 && m <= 59 && s <= 59;
}

// A value as it may be shown in a message: short, control characters as "?".
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 32)) {
        out += static_cast<unsigned char>(c) < ' ' || c == 0x7f ? '?' : c;
    }
    if (text.size() > 32) {
        out += "...";
    }
    return out;
}

// from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand. It
// expects a decimal point whatever the locale. Text after the number is ignored: "14.070 MHz"
// reads as 14.07.
std::optional<double> ReadMegahertz(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    double mhz = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), mhz);
    if (ec != std::errc{} || ptr == text.data() + i) {
        return std::nullopt;
    }
    return mhz;
}

// Whole hertz from MHz; nothing when it does not fit the log's 32-bit field.
std::optional<std::int32_t> MegahertzToHertz(double mhz) {
    // Adding a half before the cast rounds to the nearest hertz: 14.070123 MHz becomes 14070123.5
    // and then 14070123.
    const double hz = mhz * 1000000.0 + 0.5;
    // The negated comparison also catches NaN, which from_chars can produce from "nan". The upper
    // test runs before the cast because converting a double that does not fit an integer type is
    // undefined.
    if (!(hz >= 0.0) || hz >= static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(hz);
}

// The length is counted in bytes, so "Köln" as QTH gives <QTH:5>Köln. An empty value leaves the
// field out unless `always` is set, which writes it with length 0.
void AppendField(std::string& out, const char* name, const std::string& value, bool always) {
    if (value.empty() && !always) {
        return;
    }
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += value;
}

}  // namespace

std::string Latin1ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // The top two bits go into the lead byte and the low six into the continuation byte:
            // 0xE9 becomes C3 A9.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// The returned view points into `fields`, so it must not be used after the record is changed or
// passed to Next again. A field with an empty value is found, unlike a missing one.
std::optional<std::string_view> AdifRecord::Find(std::string_view name) const {
    for (const auto& f : fields) {
        if (EqualsNoCase(f.name, name)) {
            return std::string_view(f.value);
        }
    }
    return std::nullopt;
}

bool AdifReader::Next(AdifRecord& record) {
    record.fields.clear();
    record.oversized = false;
    heldBytes_ = 0;
    for (;;) {
        const int c = in_.Get();
        if (c < 0) {
            // Set only here, so EndedInsideRecord has its answer once Next has returned false.
            endedInsideRecord_ = !record.fields.empty() || record.oversized;
            return false;
        }
        if (c != '<') {
            continue;
        }
        bool endOfRecord = false;
        // When ReadTag returns false it has taken nothing, so the search for "<" goes on right
        // behind the one just read and a tag shortly after a stray "<" is still found.
        if (!ReadTag(record, endOfRecord) || !endOfRecord) {
            continue;
        }
        // An <EOR> with no fields before it yields no record and the loop carries on. An oversized
        // record is returned, although its fields are gone, so that AdifToQso can report it.
        if (!record.fields.empty() || record.oversized) {
            return true;
        }
    }
}

// Called after a "<". Consumes the tag and its value when the bytes ahead form
// one; otherwise consumes nothing and returns false (the "<" was plain text).
bool AdifReader::ReadTag(AdifRecord& record, bool& endOfRecord) {
    // Everything up to the ">" is examined with Peek before any byte is taken. For "CALL:5:S>", k
    // is 4, the digit is at 5, the type at 7, and tagEnd becomes 8.
    std::size_t k = 0;
    while (k < kMaxNameLength && IsNameChar(in_.Peek(k))) {
        ++k;
    }
    if (k == 0) {
        return false;
    }
    const int after = in_.Peek(k);
    std::size_t length = 0;
    std::size_t tagEnd = 0;
    bool hasValue = false;
    if (after == '>') {
        tagEnd = k;
    } else if (after == ':') {
        std::size_t j = k + 1;
        std::size_t digits = 0;
        // Eight digits at most keep the length below 100 million, so the sum cannot overflow. With
        // a ninth digit the test for ">" below fails and the "<" counts as text.
        while (IsDigit(in_.Peek(j)) && digits < 8) {
            length = length * 10 + static_cast<std::size_t>(in_.Peek(j) - '0');
            ++j;
            ++digits;
        }
        if (digits == 0 || length > kMaxValueLength) {
            return false;
        }
        // The type indicator is stepped over and not used; values are handled alike whatever their
        // type.
        if (in_.Peek(j) == ':') {
            ++j;
            std::size_t typeChars = 0;
            while (IsAlnum(in_.Peek(j)) && typeChars < 8) {
                ++j;
                ++typeChars;
            }
        }
        if (in_.Peek(j) != '>') {
            return false;
        }
        tagEnd = j;
        hasValue = true;
    } else {
        return false;
    }
    std::string name;
    name.reserve(k);
    // Takes the bytes up to and including the ">", leaving the input at the first byte of the
    // value. Only the first k of them belong to the name.
    for (std::size_t i = 0; i <= tagEnd; ++i) {
        const int c = in_.Get();
        if (i < k) {
            name += static_cast<char>(c);
        }
    }
    name = AsciiUpper(name);
    // Only tags without a length act as markers: <EOR:0> would be stored as a field. Other tags
    // without a length are consumed and ignored.
    if (!hasValue) {
        if (name == "EOR") {
            endOfRecord = true;
        } else if (name == "EOH") {
            // Clearing the oversized mark as well keeps a very large header from spoiling the
            // first record.
            record.fields.clear();
            record.oversized = false;
            heldBytes_ = 0;
        }
        return true;
    }
    // Read even when the record is already oversized, so that the input moves past the value and
    // its text is not taken for tags.
    std::string value = ReadValue(length);
    // Each field also costs its bookkeeping, so a record of many empty fields
    // is bounded too.
    const std::size_t cost = sizeof(AdifField) + name.size() + value.size();
    // Once over the limit, the record stays oversized until its end tag, and its remaining fields
    // are read and dropped.
    if (record.oversized || heldBytes_ + cost > kMaxRecordBytes) {
        record.fields.clear();
        record.oversized = true;
        heldBytes_ = 0;
        return true;
    }
    heldBytes_ += cost;
    record.fields.push_back({std::move(name), std::move(value)});
    return true;
}

// Returns the value as UTF-8. It can be shorter than `length` when the input ends early, and
// longer when the length turns out to count characters or Latin-1 bytes are converted.
std::string AdifReader::ReadValue(std::size_t length) {
    std::string value;
    value.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const int c = in_.Get();
        if (c < 0) {
            break;
        }
        value += static_cast<char>(c);
    }
    // In pure ASCII text bytes and characters are the same, so the length has only one reading.
    if (!HasHighBytes(value)) {
        return value;
    }
    // Writers disagree on whether lengths count bytes or characters of UTF-8
    // text. Take characters when counting bytes cuts a character in two, or
    // when it stops in the middle of a word while the character count ends
    // right before a tag or white space. The look-ahead stops after the
    // character count is reached and a character can no longer go on (at most
    // three continuation bytes), so each value costs time in proportion to its
    // length whatever follows it.
    std::string longer = value;
    // Example: <QTH:4>Köln<EOR>. Four bytes give "Köl", which is three characters. One more byte
    // gives "Köln" with four characters, so extra is 1. By bytes the value would stop before "n",
    // by characters it stops before "<", so the longer text is taken. With the length given as 5,
    // the bytes already end at "<" and the value stays as read.
    std::size_t points = CodePoints(longer);
    std::size_t continuationRun = 0;
    std::size_t extra = 0;
    bool found = false;
    // Values declared longer than 4096 skip the look-ahead and keep their byte count.
    while (length <= 4096) {
        if (points == length && IsValidUtf8(longer)) {
            found = extra > 0;
            break;
        }
        const int c = in_.Peek(extra);
        if (c < 0) {
            break;
        }
        const bool continuation = (c & 0xc0) == 0x80;
        if (points >= length && !continuation) {
            break;
        }
        if (continuation) {
            if (++continuationRun > 3) {
                break;
            }
        } else {
            continuationRun = 0;
            ++points;
        }
        longer += static_cast<char>(c);
        ++extra;
    }
    if (found) {
        const int nextByBytes = in_.Peek(0);
        const int nextByChars = in_.Peek(extra);
        const bool cutsCharacter = !IsValidUtf8(value);
        const bool bytesEndMidWord =
            nextByBytes >= 0 && nextByBytes != '<' && !IsSpace(nextByBytes);
        const bool charsEndCleanly = nextByChars < 0 || nextByChars == '<' || IsSpace(nextByChars);
        if (cutsCharacter || (bytesEndMidWord && charsEndCleanly)) {
            // The extra bytes were only peeked at; they must be taken now, or the next tag search
            // would start inside the value.
            for (std::size_t i = 0; i < extra; ++i) {
                in_.Get();
            }
            value = std::move(longer);
        }
    }
    // The decision covers the whole value: one invalid sequence makes every byte count as Latin-1.
    if (!IsValidUtf8(value)) {
        return Latin1ToUtf8(value);
    }
    return value;
}

std::optional<double> AdifBandMegahertz(std::string_view band) {
    struct Band {
        const char* name;
        double mhz;
    };
    // One frequency stands for each band, and each lies within the limits AdifBandForHertz uses,
    // so a contact imported by BAND alone is exported with the same band. A band not listed here,
    // such as 60M, gives nothing, and the record then needs FREQ.
    static constexpr std::array<Band, 12> kBands = {{{"160M", 1.838},
                                                     {"80M", 3.58},
                                                     {"40M", 7.07},
                                                     {"30M", 10.14},
                                                     {"20M", 14.07},
                                                     {"17M", 18.109},
                                                     {"15M", 21.07},
                                                     {"12M", 24.919},
                                                     {"10M", 28.12},
                                                     {"6M", 50.0},
                                                     {"2M", 144.0},
                                                     {"70CM", 432.0}}};
    for (const auto& b : kBands) {
        if (EqualsNoCase(band, b.name)) {
            return b.mhz;
        }
    }
    return std::nullopt;
}

// The record is reset first and its contact data filled in only after all required fields have
// passed; `valid` is set last. On failure the reason goes to *problem, if the caller gave one.
bool AdifToQso(const AdifRecord& adif, QsoRecord& record, std::string* problem) {
    record.Reset(0.0);
    auto fail = [problem](std::string why) {
        if (problem != nullptr) {
            *problem = std::move(why);
        }
        return false;
    };
    if (adif.oversized) {
        return fail("the record is too large");
    }
    const auto call = adif.Find("CALL");
    const auto date = adif.Find("QSO_DATE");
    const auto time = adif.Find("TIME_ON");
    // An empty CALL counts as missing. An empty date or time reaches the parser instead and is
    // reported as no date or no time of day.
    if (!call || call->empty()) {
        return fail("CALL is missing");
    }
    if (!date) {
        return fail("QSO_DATE is missing");
    }
    if (!time) {
        return fail("TIME_ON is missing");
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ParseAdifDate(*date, y, mo, d)) {
        return fail("QSO_DATE \"" + Printable(*date) + "\" is no date");
    }
    if (!ParseAdifTime(*time, h, mi, s)) {
        return fail("TIME_ON \"" + Printable(*time) + "\" is no time of day");
    }
    std::optional<std::int32_t> hz;
    if (const auto freq = adif.Find("FREQ")) {
        if (const auto mhz = ReadMegahertz(*freq)) {
            hz = MegahertzToHertz(*mhz);
        }
    }
    // BAND is also consulted when FREQ is present but unreadable or outside the 32-bit range.
    if (!hz) {
        if (const auto band = adif.Find("BAND")) {
            if (const auto mhz = AdifBandMegahertz(*band)) {
                hz = MegahertzToHertz(*mhz);
            }
        }
    }
    if (!hz) {
        return fail("FREQ or BAND gives no frequency");
    }
    record.call = std::string(*call);
    record.start = logdate::FromCivil(y, mo, d, h, mi, s);
    // The default when TIME_OFF is absent or invalid: the contact ends when it starts.
    record.end = record.start;
    if (const auto off = adif.Find("TIME_OFF")) {
        int oh = 0, omi = 0, os = 0;
        if (ParseAdifTime(*off, oh, omi, os)) {
            int oy = y, omo = mo, od = d;
            const auto offDate = adif.Find("QSO_DATE_OFF");
            const bool ownDate = offDate && ParseAdifDate(*offDate, oy, omo, od);
            double end = logdate::FromCivil(oy, omo, od, oh, omi, os);
            if (!ownDate && end < record.start) {
                // Times are counted in days, so 1.0 is one day. TIME_ON 2350 with TIME_OFF 0010
                // and no QSO_DATE_OFF would end before it began; a day later it lasts twenty
                // minutes.
                end += 1.0;  // over midnight
            }
            // An end that still lies before the start, as an earlier QSO_DATE_OFF can give, is
            // dropped and the default stays.
            if (end >= record.start) {
                record.end = end;
            }
        }
    }
    record.frequency = *hz;
    record.frequency2 = *hz;
    // Optional fields that are missing become empty strings.
    auto text = [&adif](const char* name) { return std::string(adif.Find(name).value_or("")); };
    record.rstSent = text("RST_SENT");
    record.rstReceived = text("RST_RCVD");
    record.name = text("NAME");
    record.qth = text("QTH");
    record.notes = text("COMMENT");
    // This program's own mode name when it wrote the file, else ADIF 3's MODE
    // and SUBMODE.
    if (const auto own = adif.Find("APP_VARKONA_MODE"); own && !own->empty()) {
        record.mode = std::string(*own);
    } else {
        record.mode = LogModeForAdif(text("MODE"), text("SUBMODE"));
    }
    record.valid = true;
    return true;
}

std::string AdifExportHeader(const AdifExportOptions& options) {
    // When AdifReader reads this layout back, the ADIF_VER tag behind <EOH> becomes a field of the
    // first record, where AdifToQso does not look at it.
    if (options.layout == AdifLayout::Legacy) {
        return "Varkona v " + options.programVersion +
               " log file exported to ADIF\n<EOH>\n<ADIF_VER:4>1.00\n";
    }
    // The free text has to come first: ADIF takes a file that begins with "<" as having no header.
    std::string out = "Varkona " + options.programVersion + " log exported as ADIF 3.1.4\n";
    AppendField(out, "ADIF_VER", "3.1.4", true);
    out += '\n';
    AppendField(out, "PROGRAMID", "Varkona", true);
    out += '\n';
    AppendField(out, "PROGRAMVERSION", options.programVersion, false);
    out += '\n';
    if (!options.created.empty()) {
        AppendField(out, "CREATED_TIMESTAMP", options.created, false);
        out += '\n';
    }
    out += "<EOH>\n";
    return out;
}

namespace {

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Digital-mode names ADIF lists as modes of their own, which pass through.
bool IsAdifMode(std::string_view upper) {
    // The comparison is exact, so the caller must pass the name in upper case.
    static constexpr std::string_view kModes[] = {
        "AM",     "ARDOP",   "ATV",  "CHIP",  "CLO",    "CONTESTI", "CW",     "DIGITALVOICE",
        "DOMINO", "DYNAMIC", "FAX",  "FM",    "FSK441", "FT8",      "HELL",   "ISCAT",
        "JT4",    "JT44",    "JT65", "JT6M",  "JT9",    "MFSK",     "MSK144", "MT63",
        "OLIVIA", "OPERA",   "PAC",  "PAX",   "PKT",    "PSK",      "PSK2K",  "Q15",
        "QRA64",  "ROS",     "RTTY", "RTTYM", "SSB",    "SSTV",     "T10",    "THOR",
        "THRB",   "TOR",     "V4",   "VOI",   "WINMOR", "WSPR"};
    return std::find(std::begin(kModes), std::end(kModes), upper) != std::end(kModes);
}

}  // namespace

// Case is ignored on input and the result is in upper case. Several logged names can share one
// ADIF pair: BPSK63 and PSK63 both give PSK with PSK63.
AdifMode AdifModeForLogMode(std::string_view logMode) {
    const std::string upper = UpperAscii(logMode);
    if (upper == "BPSK" || upper == "BPSK31" || upper == "PSK31") {
        return {"PSK", upper == "PSK31" ? "PSK31" : "BPSK31"};
    }
    if (upper == "QPSK" || upper == "QPSK31") {
        return {"PSK", "QPSK31"};
    }
    if (upper == "BPSK63" || upper == "PSK63") {
        return {"PSK", "PSK63"};
    }
    if (upper == "QPSK63" || upper == "PSK125" || upper == "QPSK125" || upper == "PSK250") {
        return {"PSK", upper};
    }
    if (IsAdifMode(upper)) {
        return {upper, ""};
    }
    // With both parts empty, FormatAdifRecord leaves out MODE and SUBMODE and keeps the name in
    // APP_VARKONA_MODE.
    return {};  // FSK31, FSK63 and names of the operator's own
}

// The submode decides whenever there is one; the mode is used only without it. Names passed
// through keep their original case, and an older MODE of "PSK31" without a submode stays "PSK31".
std::string LogModeForAdif(std::string_view mode, std::string_view submode) {
    const std::string sub = UpperAscii(submode);
    if (sub == "BPSK31" || sub == "PSK31") {
        return "BPSK";
    }
    if (sub == "QPSK31") {
        return "QPSK";
    }
    if (sub == "PSK63" || sub == "BPSK63") {
        return "BPSK63";
    }
    if (!sub.empty()) {
        return std::string(submode);
    }
    return std::string(mode);
}

std::string AdifBandForHertz(std::int64_t hertz) {
    struct Band {
        const char* name;
        std::int64_t low, high;  // Hz, inclusive
    };
    // The ranges do not overlap: 5m starts one hertz above the end of 6m, so exactly 54 MHz is 6m.
    // A frequency between bands, such as 14.4 MHz, gives an empty name and the export then has no
    // BAND.
    static constexpr Band kBands[] = {
        {"2190m", 135700, 137800},
        {"630m", 472000, 479000},
        {"560m", 501000, 504000},
        {"160m", 1800000, 2000000},
        {"80m", 3500000, 4000000},
        {"60m", 5060000, 5450000},
        {"40m", 7000000, 7300000},
        {"30m", 10100000, 10150000},
        {"20m", 14000000, 14350000},
        {"17m", 18068000, 18168000},
        {"15m", 21000000, 21450000},
        {"12m", 24890000, 24990000},
        {"10m", 28000000, 29700000},
        {"8m", 40000000, 45000000},
        {"6m", 50000000, 54000000},
        {"5m", 54000001, 69900000},
        {"4m", 70000000, 71000000},
        {"2m", 144000000, 148000000},
        {"1.25m", 222000000, 225000000},
        {"70cm", 420000000, 450000000},
        {"33cm", 902000000, 928000000},
        {"23cm", 1240000000, 1300000000},
        {"13cm", 2300000000LL, 2450000000LL},
    };
    for (const Band& b : kBands) {
        if (hertz >= b.low && hertz <= b.high) {
            return b.name;
        }
    }
    return {};
}

std::string NormaliseGridsquare(std::string_view locator) {
    std::string out;
    for (char c : locator) {
        if (c != ' ' && c != '\t') {
            out += c;
        }
    }
    // Pairs of characters only, so 4, 6, 8 or 10 remain possible: "JO01a" is refused.
    if (out.size() < 4 || out.size() > 10 || out.size() % 2 != 0) {
        return {};
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        const std::size_t pair = i / 2;
        // Pairs alternate between letters and digits, starting with letters. "jo 01AB" splits into
        // "jo", "01" and "AB" and comes out as "JO01ab".
        if (pair % 2 == 1) {
            if (c < '0' || c > '9') {
                return {};
            }
            continue;
        }
        // Field letters A-R in upper case, subsquare letters a-x in lower.
        const bool field = pair == 0;
        if (c >= 'a' && c <= 'z' && field) {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z' && !field) {
            c = static_cast<char>(c - 'A' + 'a');
        }
        // Checked after the case change, so letters of either case are accepted while digits and
        // other characters fail here.
        if (field ? (c < 'A' || c > 'R') : (c < 'a' || c > 'x')) {
            return {};
        }
    }
    return out;
}

// The remaining options keep their defaults, so the station fields are left out.
std::string FormatAdifRecord(const QsoRecord& record, AdifLayout layout) {
    AdifExportOptions options;
    options.layout = layout;
    return FormatAdifRecord(record, options);
}

std::string FormatAdifRecord(const QsoRecord& record, const AdifExportOptions& options) {
    const AdifLayout layout = options.layout;
    std::string out;
    if (layout == AdifLayout::Legacy) {
        char freq[32];
        // to_chars writes a decimal point in any locale, and 14070123 Hz becomes "14.070". It adds
        // no terminating null, so the string below is built from the start and end pointers.
        const auto res = std::to_chars(freq, freq + sizeof freq, record.frequency * 1e-6,
                                       std::chars_format::fixed, 3);
        // This layout has no TIME_OFF, so a contact read back from it ends at its start time.
        AppendField(out, "CALL", record.call, false);
        AppendField(out, "TIME_ON", logdate::Format(record.start, "%H%M%S"), false);
        AppendField(out, "QSO_DATE", logdate::Format(record.start, "%Y%m%d"), false);
        AppendField(out, "FREQ", std::string(freq, res.ptr), true);
        AppendField(out, "MODE", record.mode, false);
        AppendField(out, "RST_RCVD", record.rstReceived, false);
        AppendField(out, "RST_SENT", record.rstSent, false);
        AppendField(out, "NAME", record.name, false);
        AppendField(out, "QTH", record.qth, false);
        AppendField(out, "COMMENT", record.notes, false);
        out += "<EOR>\n";
        return out;
    }
    // FREQ to the hertz: six decimals of MHz, computed in integers so no
    // rounding can move a digit.
    const std::int64_t hz = record.frequency;
    char freq[32];
    // The sign is written separately because the whole part of -500000 Hz is 0 and would lose it;
    // the result is "-0.500000". 14070123 Hz gives "14.070123".
    std::snprintf(freq, sizeof freq, "%s%lld.%06lld", hz < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(hz) / 1000000),
                  static_cast<long long>(std::llabs(hz) % 1000000));
    const AdifMode mode = AdifModeForLogMode(record.mode);
    AppendField(out, "CALL", record.call, false);
    AppendField(out, "QSO_DATE", logdate::Format(record.start, "%Y%m%d"), false);
    AppendField(out, "TIME_ON", logdate::Format(record.start, "%H%M%S"), false);
    // An end earlier than the start is written as the start, so the exported times never run
    // backwards.
    const double end = std::max(record.end, record.start);
    const std::string dateOff = logdate::Format(end, "%Y%m%d");
    // Without this field AdifToQso takes the end to be on the start date, so it is needed only
    // when the days differ.
    if (dateOff != logdate::Format(record.start, "%Y%m%d")) {
        AppendField(out, "QSO_DATE_OFF", dateOff, false);
    }
    AppendField(out, "TIME_OFF", logdate::Format(end, "%H%M%S"), false);
    AppendField(out, "BAND", AdifBandForHertz(hz), false);
    AppendField(out, "FREQ", freq, true);
    AppendField(out, "MODE", mode.mode, false);
    AppendField(out, "SUBMODE", mode.submode, false);
    AppendField(out, "RST_SENT", record.rstSent, false);
    AppendField(out, "RST_RCVD", record.rstReceived, false);
    AppendField(out, "NAME", record.name, false);
    AppendField(out, "QTH", record.qth, false);
    AppendField(out, "COMMENT", record.notes, false);
    // One call serves both as the station's and as the operator's.
    AppendField(out, "STATION_CALLSIGN", options.stationCallsign, false);
    AppendField(out, "OPERATOR", options.stationCallsign, false);
    AppendField(out, "MY_GRIDSQUARE", options.myGridsquare, false);
    // The logged mode name as it stands, so a re-import restores it even where
    // ADIF has no mode for it.
    if (!record.mode.empty() && LogModeForAdif(mode.mode, mode.submode) != record.mode) {
        AppendField(out, "APP_VARKONA_MODE", record.mode, false);
    }
    out += "<EOR>\n";
    return out;
}

}  // namespace varkona
