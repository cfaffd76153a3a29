#include <gtest/gtest.h>

#include <fstream>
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
    std::ofstream(adif)
        << "<ADIF_VER:5>3.1.0<EOH>\n"
           "<CALL:5>K1ABC<QSO_DATE:8>20240501<TIME_ON:4>1200<BAND:3>20m<MODE:4>BPSK<EOR>\n";
    const std::string log = dir.File("Varkona.log");
    const auto after = RunCli({"log", "import", adif, "--log", log});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    const auto before = RunCli({"log", "--log=" + log, "search", "K1ABC"});
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_NE(before.out.find("K1ABC"), std::string::npos);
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
    };
    for (const Case& c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("varkona-cli log:"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace varkona
