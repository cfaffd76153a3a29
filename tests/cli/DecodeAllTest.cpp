#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/BandRecording.h"

namespace varkona {
namespace {

using test::BandSignalSpec;
using test::RunCli;
using test::TempDir;
using test::WriteWav;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

class DecodeAll : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<BandSignalSpec> specs(2);
        specs[0].frequency = 812.4;
        specs[0].snrDb = 3.0;
        specs[0].text = "CQ CQ de K1ABC K1ABC pse k\n";
        specs[1].mode = BandMode::Qpsk31;
        specs[1].frequency = 1533.0;
        specs[1].snrDb = 6.0;
        specs[1].startSeconds = 1.0;
        specs[1].text = "W1AW de G4XYZ \"tnx\" \\ 73 G4XYZ\n";
        ASSERT_TRUE(WriteWav(wav_, test::MakeBand(specs, test::SignalSeconds(specs[1]) + 2.5, 29)));
    }
    TempDir dir_;
    std::string wav_ = dir_.File("band.wav");
};

TEST_F(DecodeAll, PrintsEachSignalsTextWithFrequencyAndModeThenTheStationsHeard) {
    const auto r = RunCli({"decode", "--all", wav_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    const std::regex text(R"(^(\d+\.\d) Hz (BPSK31|BPSK63|QPSK31)[ i] (.*)$)");
    std::string bpsk;
    std::string qpsk;
    std::vector<std::string> heard;
    for (const std::string& line : lines) {
        std::smatch m;
        if (line.rfind("heard ", 0) == 0) {
            heard.push_back(line);
        } else if (std::regex_match(line, m, text)) {
            const double f = std::stod(m[1]);
            if (std::abs(f - 812.4) < 3.0 && m[2] == "BPSK31") {
                bpsk += m[3];
            } else if (std::abs(f - 1533.0) < 3.0 && m[2] == "QPSK31") {
                qpsk += m[3];
            } else {
                ADD_FAILURE() << "unexpected line: " << line;
            }
        } else {
            ADD_FAILURE() << "not a text line: " << line;
        }
    }
    EXPECT_NE(bpsk.find("CQ CQ de K1ABC K1ABC pse k"), std::string::npos) << r.out;
    EXPECT_NE(qpsk.find("W1AW de G4XYZ \"tnx\" \\ 73"), std::string::npos) << r.out;
    ASSERT_EQ(heard.size(), 2u) << r.out;
    EXPECT_NE(heard[0].find("K1ABC"), std::string::npos);
    EXPECT_NE(heard[0].find("CQ"), std::string::npos);
    EXPECT_NE(heard[1].find("G4XYZ"), std::string::npos);
}

TEST_F(DecodeAll, JsonGivesOneObjectPerLine) {
    const auto r = RunCli({"decode", "--all", "--json", wav_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::regex text(
        R"re(^\{"t": \d+\.\d, "freq": \d+\.\d, "mode": "(bpsk31|bpsk63|qpsk31)", "snr": -?\d+\.\d, "text": "(\\.|[^"\\])*"\}$)re");
    const std::regex heard(
        R"re(^\{"heard": "[A-Z0-9/]+", "freq": \d+\.\d, "mode": "(bpsk31|bpsk63|qpsk31)", "t": \d+\.\d, "snr": -?\d+\.\d, "cq": (true|false)\}$)re");
    int texts = 0;
    int calls = 0;
    for (const std::string& line : Lines(r.out)) {
        if (std::regex_match(line, text)) {
            EXPECT_EQ(calls, 0) << "stations come last";
            ++texts;
        } else if (std::regex_match(line, heard)) {
            ++calls;
        } else {
            ADD_FAILURE() << "not a JSON line of the expected form: " << line;
        }
    }
    EXPECT_GE(texts, 2);
    EXPECT_EQ(calls, 2);
    // Quotes and backslashes escaped.
    EXPECT_NE(r.out.find(R"(\"tnx\" \\ 73)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("mode": "qpsk31")"), std::string::npos);
}

TEST_F(DecodeAll, TextWithoutSpacesBreaksIntoLinesOf64Characters) {
    BandSignalSpec s;
    s.mode = BandMode::Bpsk63;
    s.frequency = 1200.0;
    s.snrDb = 10.0;
    for (int i = 0; i < 5; ++i) {
        s.text += "thequickbrownfoxjumpsoverthelazydog";
    }
    s.text += "\n";
    const std::string wav = dir_.File("nospace.wav");
    ASSERT_TRUE(WriteWav(wav, test::MakeBand({s}, test::SignalSeconds(s) + 1.0, 37)));
    const auto r = RunCli({"decode", "--all", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::size_t characters = 0;
    for (const std::string& line : Lines(r.out)) {
        const std::size_t text = line.find("BPSK63  ");
        ASSERT_NE(text, std::string::npos) << line;
        EXPECT_LE(line.size() - text - 8, 64u) << line;
        characters += line.size() - text - 8;
    }
    EXPECT_GE(characters, 170u) << r.out;
}

TEST_F(DecodeAll, RejectsOptionsOfTheOneChannelDecode) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode", "--all", "--freq", "1000", wav_},
          std::vector<std::string>{"decode", "--json", "--mode", "bpsk31", "--freq", "1000", wav_},
          std::vector<std::string>{"decode", "--all", "--max-signals", "0", wav_},
          std::vector<std::string>{"decode", "--all"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args[2];
        EXPECT_NE(r.err.find("varkona-cli decode:"), std::string::npos);
    }
}

}  // namespace
}  // namespace varkona
