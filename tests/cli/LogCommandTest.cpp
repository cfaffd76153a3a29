/*
 * Tests the log command through RunCli: import, search and export of contacts, and the messages
 * for wrong usage. Contacts enter as a small ADIF file, go into a log inside the test's own
 * folder, and are checked by searching that log or by reading back the exported file. The import
 * therefore has to succeed before the later steps mean anything.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/CliRunner.h"

namespace varkona {
namespace {

using test::RunCli;
using test::TempDir;

TEST(CliLog, OptionsGoBeforeOrAfterTheAction) {
    const TempDir dir;
    const std::string adif = dir.File("in.adi");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the import reads it.
    std::ofstream(adif)
        << "<ADIF_VER:5>3.1.0<EOH>\n"
           "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1200<BAND:3>20m<MODE:4>BPSK<EOR>\n";
    const std::string log = dir.File("Varkona.log");
    const auto after = RunCli({"log", "import", adif, "--log", log});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    // This run finds the contact only if both spellings of --log led to the same file.
    const auto before = RunCli({"log", "--log=" + log, "search", "K1ABC"});
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_NE(before.out.find("K1ABC"), std::string::npos);
}

// Export writes ADIF 3 with MODE and SUBMODE; the old layout on request.
TEST(CliLog, ExportWritesAdif3OrTheOldLayout) {
    const TempDir dir;
    const std::string adif = dir.File("in.adi");
    std::ofstream(adif) << "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1200<FREQ:9>14.070150"
                           "<MODE:3>PSK<SUBMODE:6>QPSK31<EOR>\n";
    const std::string log = dir.File("Varkona.log");
    ASSERT_EQ(RunCli({"log", "--log", log, "import", adif}).exitCode, 0);
    const std::string out = dir.File("out.adi");
    const auto r = RunCli({"log", "--log", log, "export", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(std::ifstream(out).rdbuf())), {});
    // A missing version gives npos, the largest value, and so fails the comparison.
    EXPECT_LT(text.find("<ADIF_VER:5>3.1.4"), text.find("<EOH>"));
    // The imported record has no BAND field, so export has to derive 20m from 14.070150 MHz.
    EXPECT_NE(text.find("<BAND:3>20m<FREQ:9>14.070150<MODE:3>PSK<SUBMODE:6>QPSK31"),
              std::string::npos)
        << text;
    ASSERT_EQ(RunCli({"log", "--log", log, "export", out, "--adif-layout", "old"}).exitCode, 0);
    text.assign(std::istreambuf_iterator<char>(std::ifstream(out).rdbuf()), {});
    // In the old layout the version follows the end of the header.
    EXPECT_NE(text.find("<EOH>\r\n<ADIF_VER:4>1.00"), std::string::npos) << text;
    EXPECT_NE(text.find("<MODE:4>QPSK"), std::string::npos) << text;
}

TEST(CliLog, BadUsageNamesWhatWasNotUnderstood) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"log"}, "missing the action"},
        {{"log", "fetch", "x"}, "unknown action 'fetch'"},
        {{"log", "import"}, "import needs a file"},
        {{"log", "search"}, "search needs the text"},
        {{"log", "export", "a.adi", "b.adi"}, "unexpected argument 'b.adi'"},
        {{"log", "import", "a.adi", "--lgo", "x"}, "unknown option '--lgo'"},
        {{"log", "import", "a.adi", "--log"}, "--log"},
        {{"log", "export", "a.adi", "--adif-layout", "2"}, "--adif-layout takes 3 or old"},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        // Usage errors share exit code 2.
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("varkona-cli log:"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace varkona
