/*
 * Turns a saved contact into the texts that other logging programs take: a contact XML document, a
 * bare ADIF record, and the same record behind an export header. Each text is built afresh from
 * the record and the station's identity, with no state kept between calls. The XML path escapes
 * every value on its way in, while the ADIF path starts from the log's own record formatter and
 * patches in station fields it lacks. Both XML and status callers get their mode name from the
 * same function, so a contact is named alike wherever it is sent.
 */
#include "otherprograms/LoggerHandoff.h"

#include <cstdio>

#include "logbook/Adif.h"
#include "logbook/LogDate.h"

namespace varkona {

namespace {

// Works byte by byte through an unsigned value, so the bytes of a multi-byte UTF-8 character (0x80
// and up) pass unchanged; as signed chars they would compare below 0x20 and be lost. "R&B <5>"
// becomes "R&amp;B &lt;5&gt;".
void AppendEscaped(std::string& out, const std::string& text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 has no place for other control characters.
                if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
                    out += ch;
                }
        }
    }
}

// Only the value is escaped; the name is written as it is, so it must already be a valid tag name.
// An empty value still gives an opening and a closing tag.
void Element(std::string& out, const char* name, const std::string& value) {
    out += "\t<";
    out += name;
    out += '>';
    AppendEscaped(out, value);
    out += "</";
    out += name;
    out += ">\n";
}

// Adding 5 before the integer division rounds to the nearest ten hertz, halves upward: 14070155
// gives 1407016.
std::string TensOfHertz(std::int64_t hz) {
    return std::to_string((hz + 5) / 10);
}

// The band as those loggers write it: its usual name in MHz ("3.5", "14", "144").
std::string BandMegahertz(std::int64_t hz) {
    static constexpr struct {
        const char* adif;
        const char* mhz;
    } kBands[] = {{"160m", "1.8"}, {"80m", "3.5"},   {"60m", "5"},   {"40m", "7"},
                  {"30m", "10"},   {"20m", "14"},    {"17m", "18"},  {"15m", "21"},
                  {"12m", "24"},   {"10m", "28"},    {"6m", "50"},   {"4m", "70"},
                  {"2m", "144"},   {"1.25m", "222"}, {"70cm", "432"}};
    const std::string band = AdifBandForHertz(hz);
    for (const auto& b : kBands) {
        if (band == b.adif) {
            return b.mhz;
        }
    }
    // A frequency whose band is not in the table gives empty text, so the band element is still
    // sent, without content.
    return {};
}

// The running hash comes in as `h`, so the caller picks the start value and can get different
// hashes of one text. The multiplication wraps modulo 2^64 by design, and the unsigned cast keeps
// results equal whether char is signed or not.
std::uint64_t Fnv1a(std::uint64_t h, const std::string& text) {
    for (const char ch : text) {
        h ^= static_cast<unsigned char>(ch);
        h *= 1099511628211ull;
    }
    return h;
}

// Only the searched text is folded to capitals, so `name` must be given in capitals. The colon in
// the tag stops a longer field name that begins with `name` from matching.
bool HasField(const std::string& adif, const char* name) {
    const std::string tag = std::string("<") + name + ":";
    for (std::size_t i = 0; i + tag.size() <= adif.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < tag.size() && same; ++k) {
            char c = adif[i + k];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
            same = c == tag[k];
        }
        if (same) {
            return true;
        }
    }
    return false;
}

// The length counts bytes, not characters, and must match the value exactly because an ADIF reader
// uses it to find the value's end: "<MY_GRIDSQUARE:4>FN42".
std::string Field(const char* name, const std::string& value) {
    return std::string("<") + name + ":" + std::to_string(value.size()) + ">" + value;
}

}  // namespace

// Tries the submode, then the ADIF mode, then the logged name, so a mode ADIF does not know still
// goes out under its own name.
std::string ModeForOtherPrograms(const std::string& logMode) {
    const AdifMode adif = AdifModeForLogMode(logMode);
    if (adif.submode == "BPSK31") {
        return "PSK31";  // the name other programs know it by
    }
    if (!adif.submode.empty()) {
        return adif.submode;
    }
    return !adif.mode.empty() ? adif.mode : logMode;
}

// Hashes one text from two start values, the second being the first with its 32-bit halves
// swapped, and prints both as 16 digits each. Changing the basis or its separators changes the key
// of contacts already sent, and a receiver would take a repeat for a new contact.
std::string ContactKey(const QsoRecord& record) {
    const std::string basis = record.call + '|' + std::to_string(logdate::ToSeconds(record.start)) +
                              '|' + std::to_string(record.frequency);
    // Needs 33 bytes: 32 digits and the terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(14695981039346656037ull, basis)),
                  static_cast<unsigned long long>(Fnv1a(0x84222325cbf29ce4ull, basis)));
    return buf;
}

std::string ContactInfoXml(const QsoRecord& record, const StationIdentity& station,
                           const std::string& id) {
    const std::int64_t hz = record.frequency;
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<contactinfo>\n";
    Element(out, "app", "Varkona");
    Element(out, "contestname", "DX");
    Element(out, "contestnr", "1");
    Element(out, "timestamp", logdate::Format(record.start, "%Y-%m-%d %H:%M:%S"));
    Element(out, "mycall", station.call);
    Element(out, "band", BandMegahertz(hz));
    // The record holds one frequency, so receive and transmit carry the same value.
    Element(out, "rxfreq", TensOfHertz(hz));
    Element(out, "txfreq", TensOfHertz(hz));
    Element(out, "operator", station.call);
    Element(out, "mode", ModeForOtherPrograms(record.mode));
    Element(out, "call", record.call);
    Element(out, "snt", record.rstSent);
    Element(out, "rcv", record.rstReceived);
    Element(out, "gridsquare", "");
    Element(out, "mygrid", station.locator);
    Element(out, "comment", record.notes);
    Element(out, "qth", record.qth);
    Element(out, "name", record.name);
    Element(out, "radionr", "1");
    Element(out, "IsOriginal", "True");
    Element(out, "ID", id);
    out += "</contactinfo>\n";
    return out;
}

std::string AdifDatagram(const QsoRecord& record, const StationIdentity& station) {
    std::string adif = FormatAdifRecord(record, AdifLayout::Adif3);
    std::string extra;
    if (!station.call.empty() && !HasField(adif, "STATION_CALLSIGN")) {
        extra += Field("STATION_CALLSIGN", station.call);
    }
    if (!station.locator.empty() && !HasField(adif, "MY_GRIDSQUARE")) {
        extra += Field("MY_GRIDSQUARE", station.locator);
    }
    if (!extra.empty()) {
        // The search runs from the end, so the same characters inside an earlier value such as the
        // notes are not taken for the record's end. Fields placed after the marker would belong to
        // no record; without a marker they are appended.
        const std::size_t eor = adif.rfind("<EOR>");
        adif.insert(eor == std::string::npos ? adif.size() : eor, extra);
    }
    return adif;
}

std::string AdifWithHeader(const QsoRecord& record, const StationIdentity& station,
                           const std::string& programVersion) {
    AdifExportOptions options;
    options.programVersion = programVersion;
    return AdifExportHeader(options) + AdifDatagram(record, station);
}

}  // namespace varkona
