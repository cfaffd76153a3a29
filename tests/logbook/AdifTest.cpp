/*
 * Checks ADIF parsing, conversion to and from the log's QsoRecord, and both export layouts. Import
 * cases run text through a temporary file, AdifReader and then AdifToQso, so a failed conversion
 * can come from either stage. Export cases compare exact strings, or feed the written record back
 * through the same import path to see what survives the round trip. Tables of small cases cover
 * frequencies, modes, bands and gridsquares. The tests share no state: each builds its own records
 * and files.
 */
#include "logbook/Adif.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"

namespace varkona {
namespace {

using test::TempDir;
using test::WriteFile;

// The parser reads from a descriptor, so the text goes through a real file. One AdifRecord is
// reused for each call of Next and copied into the result, which works only if Next drops the
// fields of the record before.
std::vector<AdifRecord> ReadAll(const std::string& text) {
    TempDir dir;
    const auto path = dir / "in.adi";
    WriteFile(path, text);
    TextReader in(::open(path.c_str(), O_RDONLY), path.string());
    AdifReader reader(in);
    std::vector<AdifRecord> records;
    AdifRecord r;
    while (reader.Next(r)) {
        records.push_back(r);
    }
    return records;
}

// Appends the closing <EOR> itself, so callers pass bare fields. An empty result means either that
// the text did not give exactly one record or that AdifToQso refused it.
std::optional<QsoRecord> Convert(const std::string& fields) {
    const auto records = ReadAll(fields + "<EOR>");
    if (records.size() != 1) {
        return std::nullopt;
    }
    QsoRecord q(0.0);
    if (!AdifToQso(records[0], q)) {
        return std::nullopt;
    }
    return q;
}

TEST(AdifReader, MatchesWholeNamesInAnyCase) {
    const auto records = ReadAll(
        "<my_name:5>Peter<Name:3>Bob<MY_QTH:4>Home<qth:4>Kiev<eor>"
        "<CALL:4>W1AW<COMMENT:11>x<NAME:3>y!<EoR>");
    // MY_NAME stands before NAME in the text, so a search that matched part of a name would return
    // "Peter" here. "NAM" checks the opposite case, a prefix of a real name.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Find("NAME"), "Bob");
    EXPECT_EQ(records[0].Find("qth"), "Kiev");
    EXPECT_EQ(records[0].Find("MY_NAME"), "Peter");
    EXPECT_FALSE(records[0].Find("NAM"));
    // A value is taken by its length, so tags inside it are text.
    EXPECT_EQ(records[1].Find("COMMENT"), "x<NAME:3>y!");
    // NAME was present in the first record and occurs here only inside the 11 characters of
    // COMMENT. Finding it would mean a leftover field or a value scanned for tags.
    EXPECT_FALSE(records[1].Find("NAME"));
}

TEST(AdifReader, SkipsTextThatIsNoTagAndDropsTheHeader) {
    const auto records = ReadAll(
        "Made by <hand>, see <CALL:3>XYZ\n<PROGRAMID:4>Test<EOH>\n"
        "<CALL:4>W1AW < 5 <broken:x>text<CALL:9999999999>x<eor><eor><EOR>");
    // Three end-of-record tags give one record, because those with no fields before them are
    // dropped. The <CALL:3> tag ahead of <EOH> belongs to the header and must not show up.
    ASSERT_EQ(records.size(), 1u);
    // The one field left is the first CALL. A lone "<", a length that is no number, and a length
    // of 9999999999, far more than the text holds, add nothing.
    ASSERT_EQ(records[0].fields.size(), 1u);
    EXPECT_EQ(records[0].Find("CALL"), "W1AW");
}

TEST(AdifToQso, ReadsTheRequiredFieldsAndTheFrequency) {
    const auto q = Convert(
        "<CALL:6>n0call<QSO_DATE:8>20030105<TIME_ON:4>1430<FREQ:0><BAND:3>20m<MODE:4>BPSK"
        "<RST_SENT:3>599<RST_RCVD:3>579<NAME:4>John<QTH:4>Kiev<COMMENT:3>tnx");
    // FREQ is present but empty, so the frequency comes from BAND: 20m gives 14070000 Hz. The
    // four-digit time gets 00 seconds, and without a TIME_OFF the end equals the start.
    ASSERT_TRUE(q);
    EXPECT_EQ(q->frequency, 14070000);
    EXPECT_EQ(q->frequency2, 14070000);
    EXPECT_EQ(logdate::Format(q->start, "%Y%m%d%H%M%S"), "20030105143000");
    EXPECT_EQ(q->end, q->start);
    EXPECT_EQ(q->dateA, 0.0);
    EXPECT_EQ(q->call, "n0call");
    EXPECT_EQ(q->mode, "BPSK");
    EXPECT_EQ(q->rstSent, "599");
    EXPECT_EQ(q->rstReceived, "579");
    EXPECT_EQ(q->name, "John");
    EXPECT_EQ(q->qth, "Kiev");
    EXPECT_EQ(q->notes, "tnx");

    struct Case {
        const char* fields;
        std::int32_t hz;  // 0: invalid
    };
    const char* base = "<CALL:4>W1AW<QSO_DATE:8>20030105<TIME_ON:6>143015";
    // FREQ is in megahertz and wins over BAND: 7.035 with 20m still gives 7035000. 10368 MHz would
    // be 10368000000 Hz, beyond the signed 32-bit limit of 2147483647, so the record is refused.
    // The last case has neither field and is refused too.
    const Case cases[] = {
        {"<FREQ:9>14.070150", 14070150},
        {"<FREQ:5>7.035<BAND:3>20m", 7035000},
        {"<BAND:4>70cm", 432000000},
        {"<BAND:3>11M", 0},
        {"<FREQ:3>abc", 0},
        {"<FREQ:5>10368", 0},  // beyond the log's 32-bit hertz field
        {"", 0},
    };
    for (const Case& c : cases) {
        const auto r = Convert(std::string(base) + c.fields);
        EXPECT_EQ(r ? r->frequency : 0, c.hz) << c.fields;
    }
    // Each of these four lines has one defect and is otherwise complete, so the refusal can be
    // pinned on it: an empty call, a six-digit date, a two-digit time, no date.
    EXPECT_FALSE(Convert("<CALL:0><QSO_DATE:8>20030105<TIME_ON:4>1430<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<QSO_DATE:6>200301<TIME_ON:4>1430<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<QSO_DATE:8>20030105<TIME_ON:2>14<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<TIME_ON:4>1430<FREQ:3>7.0"));
}

// Base contact for the export tests. Name and notes stay empty, and the tests set what they need
// on their own copy; exporters leave those empty fields out.
QsoRecord SampleRecord() {
    QsoRecord r(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    r.call = "N0CALL";
    r.frequency = 14070150;
    r.mode = "BPSK";
    r.rstSent = "599";
    r.rstReceived = "579";
    r.qth = "Kiev";
    return r;
}

TEST(AdifExport, Adif3HeaderFieldsStandBeforeTheEndOfHeader) {
    const std::string header =
        AdifExportHeader({AdifLayout::Adif3, "1.7", "20240601 120000", "", ""});
    EXPECT_EQ(header,
              "Varkona 1.7 log exported as ADIF 3.1.4\n<ADIF_VER:5>3.1.4\n<PROGRAMID:7>Varkona\n"
              "<PROGRAMVERSION:3>1.7\n<CREATED_TIMESTAMP:15>20240601 120000\n<EOH>\n");
    // Nothing after <EOH>: the first record carries no header field.
    EXPECT_EQ(header.substr(header.find("<EOH>")), "<EOH>\n");
}

TEST(AdifExport, Adif3RecordFieldByField) {
    QsoRecord r = SampleRecord();
    r.name = "Jürgen";
    r.notes = "tnx";
    r.end = logdate::FromCivil(2003, 1, 5, 14, 42, 0);
    // Only the callsign and the gridsquare are set, and the layout keeps its default, which is
    // ADIF 3. OPERATOR is expected to repeat the station callsign.
    AdifExportOptions station;
    station.stationCallsign = "G4XYZ";
    station.myGridsquare = "IO91wm";
    const auto records = ReadAll(FormatAdifRecord(r, station));
    ASSERT_EQ(records.size(), 1u);
    std::vector<std::pair<std::string, std::string>> fields;
    // Flattening the fields into pairs lets one comparison check order, values and the absence of
    // further fields.
    for (const AdifField& f : records[0].fields) {
        fields.emplace_back(f.name, f.value);
    }
    // The contact ends on the day it began, so there is a TIME_OFF but no QSO_DATE_OFF. 14070150
    // Hz is written as 14.070150 with six decimals, which keeps every hertz.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CALL", "N0CALL"},    {"QSO_DATE", "20030105"},
        {"TIME_ON", "143000"}, {"TIME_OFF", "144200"},
        {"BAND", "20m"},       {"FREQ", "14.070150"},
        {"MODE", "PSK"},       {"SUBMODE", "BPSK31"},
        {"RST_SENT", "599"},   {"RST_RCVD", "579"},
        {"NAME", "Jürgen"},    {"QTH", "Kiev"},
        {"COMMENT", "tnx"},    {"STATION_CALLSIGN", "G4XYZ"},
        {"OPERATOR", "G4XYZ"}, {"MY_GRIDSQUARE", "IO91wm"},
    };
    EXPECT_EQ(fields, expected);

    // Without a known station the fields are left out, not written empty; a
    // contact over midnight says on which day it ended; the end comes back.
    r.end = logdate::FromCivil(2003, 1, 6, 0, 5, 0);
    const std::string text = FormatAdifRecord(r);
    EXPECT_EQ(text.find("STATION_CALLSIGN"), std::string::npos);
    EXPECT_EQ(text.find("MY_GRIDSQUARE"), std::string::npos);
    EXPECT_NE(text.find("<QSO_DATE_OFF:8>20030106<TIME_OFF:6>000500"), std::string::npos);
    // The record's own <EOR> is cut off because Convert adds one.
    const auto back = Convert(text.substr(0, text.find("<EOR>")));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->end, r.end);
    // TIME_OFF alone before TIME_ON is the next day.
    const auto overMidnight =
        Convert("<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>2355<TIME_OFF:4>0010<BAND:3>20m");
    ASSERT_TRUE(overMidnight);
    EXPECT_EQ(logdate::Format(overMidnight->end, "%Y%m%d%H%M"), "202401020010");
}

TEST(AdifExport, GridsquaresAreCheckedAndCased) {
    // Outer spaces are trimmed, the first pair of letters is raised and the second lowered.
    // Refused squares come back as "": S lies past R in the first pair, y lies past x in the
    // second, "JO1" has an odd length, and "J001" has a zero where a letter belongs.
    const std::pair<const char*, const char*> cases[] = {
        {"jo01", "JO01"},         {"JO01AB", "JO01ab"}, {" io91wm ", "IO91wm"},
        {"IO91wm12", "IO91wm12"}, {"JS01", ""},         {"JO1", ""},
        {"JO01ay", ""},           {"J001", ""},         {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(NormaliseGridsquare(in), out) << in;
    }
}

TEST(AdifExport, LegacyLayoutIsKeptAsAChoice) {
    QsoRecord r = SampleRecord();
    r.frequency = 14070000;
    // Against the ADIF 3 record, the time comes before the date, the received report before the
    // sent one, the frequency has three decimals, and the mode keeps its log name without BAND or
    // SUBMODE.
    EXPECT_EQ(FormatAdifRecord(r, AdifLayout::Legacy),
              "<CALL:6>N0CALL<TIME_ON:6>143000<QSO_DATE:8>20030105<FREQ:6>14.070<MODE:4>BPSK"
              "<RST_RCVD:3>579<RST_SENT:3>599<QTH:4>Kiev<EOR>\n");
    EXPECT_EQ(AdifExportHeader({AdifLayout::Legacy, "1.7", "20240601 120000", "", ""}),
              "Varkona v 1.7 log file exported to ADIF\n<EOH>\n<ADIF_VER:4>1.00\n");
    r.frequency = 0;
    r.name = "Jürgen";
    // The first 51 bytes are the call, time and date already checked above: 14 + 17 + 20. A
    // frequency of 0 is still written, as 0.000, and NAME has length 7 because lengths count bytes
    // and "ü" takes two in UTF-8.
    EXPECT_EQ(FormatAdifRecord(r, AdifLayout::Legacy).substr(51),
              "<FREQ:5>0.000<MODE:4>BPSK<RST_RCVD:3>579"
              "<RST_SENT:3>599<NAME:7>Jürgen<QTH:4>Kiev<EOR>\n");
}

// Every mode the program logs goes out as ADIF 3 MODE/SUBMODE and comes back
// under its own name.
TEST(AdifExport, ModesGoOutAsModeAndSubmodeAndComeBack) {
    struct Case {
        const char* logMode;
        const char* mode;     // "" when no MODE is written
        const char* submode;  // "" when no SUBMODE is written
    };
    // FSK31, FSK63 and "my mode" have no ADIF pair, so neither field is written for them.
    const Case cases[] = {
        {"BPSK", "PSK", "BPSK31"}, {"QPSK", "PSK", "QPSK31"}, {"BPSK63", "PSK", "PSK63"},
        {"FSK31", "", ""},         {"FSK63", "", ""},         {"PSK31", "PSK", "PSK31"},
        {"RTTY", "RTTY", ""},      {"my mode", "", ""},       {"", "", ""},
    };
    for (const Case& c : cases) {
        QsoRecord r = SampleRecord();
        r.mode = c.logMode;
        const std::string text = FormatAdifRecord(r);
        const auto records = ReadAll(text);
        ASSERT_EQ(records.size(), 1u) << text;
        EXPECT_EQ(records[0].Find("MODE").value_or(""), c.mode) << c.logMode;
        EXPECT_EQ(records[0].Find("SUBMODE").value_or(""), c.submode) << c.logMode;
        QsoRecord back(0.0);
        ASSERT_TRUE(AdifToQso(records[0], back)) << text;
        // This holds even for modes written without MODE, so the record must carry the log name in
        // some other field. PSK31 needs that as well, since the pair PSK/PSK31 alone is read as
        // BPSK.
        EXPECT_EQ(back.mode, c.logMode) << text;
    }
}

TEST(AdifImport, SubmodeGivesTheLoggedModeName) {
    struct Case {
        const char* fields;
        const char* logMode;
    };
    // A known submode decides the log name, in either case of letters. An unknown one such as
    // PSK125 is kept as it stands, and a MODE without SUBMODE passes through unchanged. The last
    // case shows that a contact without a mode is still accepted.
    const Case cases[] = {
        {"<MODE:3>PSK<SUBMODE:6>BPSK31", "BPSK"},
        {"<MODE:3>PSK<SUBMODE:5>PSK31", "BPSK"},
        {"<MODE:3>PSK<SUBMODE:6>QPSK31", "QPSK"},
        {"<MODE:3>PSK<SUBMODE:5>PSK63", "BPSK63"},
        {"<MODE:3>psk<SUBMODE:6>bpsk63", "BPSK63"},
        {"<MODE:3>PSK<SUBMODE:6>PSK125", "PSK125"},
        {"<MODE:3>PSK", "PSK"},
        {"<MODE:4>BPSK", "BPSK"},
        {"<MODE:4>RTTY", "RTTY"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto r = Convert(std::string("<CALL:4>W1AW<QSO_DATE:8>20030105<TIME_ON:4>1430"
                                           "<FREQ:5>7.040") +
                               c.fields);
        ASSERT_TRUE(r) << c.fields;
        EXPECT_EQ(r->mode, c.logMode) << c.fields;
    }
}

TEST(AdifExport, BandFollowsTheFrequency) {
    // The upper edge belongs to the band: 14350000 is 20m and one hertz more is no band.
    // Frequencies between bands, and 0, give an empty name.
    const std::pair<std::int64_t, const char*> cases[] = {
        {1838000, "160m"}, {3580000, "80m"},    {7040000, "40m"},  {10142000, "30m"},
        {14070000, "20m"}, {14350000, "20m"},   {14350001, ""},    {18100000, "17m"},
        {21070000, "15m"}, {24920000, "12m"},   {28120000, "10m"}, {50290000, "6m"},
        {144138000, "2m"}, {432200000, "70cm"}, {0, ""},           {9000000, ""},
    };
    for (auto [hz, band] : cases) {
        EXPECT_EQ(AdifBandForHertz(hz), band) << hz;
    }
}

}  // namespace
}  // namespace varkona
