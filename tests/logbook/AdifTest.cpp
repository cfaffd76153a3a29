#include "logbook/Adif.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"

namespace varkona {
namespace {

using test::TempDir;
using test::WriteFile;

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
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Find("NAME"), "Bob");
    EXPECT_EQ(records[0].Find("qth"), "Kiev");
    EXPECT_EQ(records[0].Find("MY_NAME"), "Peter");
    EXPECT_FALSE(records[0].Find("NAM"));
    // A value is taken by its length, so tags inside it are text.
    EXPECT_EQ(records[1].Find("COMMENT"), "x<NAME:3>y!");
    EXPECT_FALSE(records[1].Find("NAME"));
}

TEST(AdifReader, SkipsTextThatIsNoTagAndDropsTheHeader) {
    const auto records = ReadAll(
        "Made by <hand>, see <CALL:3>XYZ\n<PROGRAMID:4>Test<EOH>\n"
        "<CALL:4>W1AW < 5 <broken:x>text<CALL:9999999999>x<eor><eor><EOR>");
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].fields.size(), 1u);
    EXPECT_EQ(records[0].Find("CALL"), "W1AW");
}

TEST(AdifToQso, ReadsTheRequiredFieldsAndTheFrequency) {
    const auto q = Convert(
        "<CALL:6>n0call<QSO_DATE:8>20030105<TIME_ON:4>1430<FREQ:0><BAND:3>20m<MODE:4>BPSK"
        "<RST_SENT:3>599<RST_RCVD:3>579<NAME:4>John<QTH:4>Kiev<COMMENT:3>tnx");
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
    EXPECT_FALSE(Convert("<CALL:0><QSO_DATE:8>20030105<TIME_ON:4>1430<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<QSO_DATE:6>200301<TIME_ON:4>1430<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<QSO_DATE:8>20030105<TIME_ON:2>14<FREQ:3>7.0"));
    EXPECT_FALSE(Convert("<CALL:4>W1AW<TIME_ON:4>1430<FREQ:3>7.0"));
}

TEST(AdifExport, WritesTheExactLayout) {
    QsoRecord r(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    r.call = "N0CALL";
    r.frequency = 14070000;
    r.mode = "BPSK";
    r.rstSent = "599";
    r.rstReceived = "579";
    r.qth = "Kiev";
    EXPECT_EQ(FormatAdifRecord(r),
              "<CALL:6>N0CALL<TIME_ON:6>143000<QSO_DATE:8>20030105<FREQ:6>14.070<MODE:4>BPSK"
              "<RST_RCVD:3>579<RST_SENT:3>599<QTH:4>Kiev<EOR>\n");
    EXPECT_EQ(AdifExportHeader(),
              "Varkona v 1.6 log file exported to ADIF\n<EOH>\n<ADIF_VER:4>1.00\n");
    r.frequency = 0;
    r.name = "Jürgen";
    EXPECT_EQ(FormatAdifRecord(r).substr(51),
              "<FREQ:5>0.000<MODE:4>BPSK<RST_RCVD:3>579"
              "<RST_SENT:3>599<NAME:7>Jürgen<QTH:4>Kiev<EOR>\n");
}

}  // namespace
}  // namespace varkona
