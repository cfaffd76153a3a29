/*
 * Runs the decode command with --all on synthetic recordings and checks what it prints, sends and
 * publishes. One fixture writes a band with two signals for the output formats and option errors;
 * the other writes twelve CQ callers for the spot messages and the broker. Spots go to a UDP
 * socket on the loopback address, and broker messages to a subscriber process writing to a file.
 * Both are then compared with what the command itself printed, so a station the decoder misses
 * does not count as a reporting error.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/BandRecording.h"
#include "support/IpfixReader.h"
#include "support/LocalService.h"
#include "support/Services.h"

namespace varkona {
namespace {

using test::BandSignalSpec;
using test::RunCli;
using test::TempDir;
using test::WriteWav;

// A final line without a line break still counts, and a line break at the very end adds no empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Two signals in different modes, the second starting a second later. Its text holds quotes and a
// backslash, which the JSON output has to escape.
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
        // The 2.5 s added to the second signal's length cover its start at 1 s and leave 1.5 s of
        // band after it.
        ASSERT_TRUE(WriteWav(wav_, test::MakeBand(specs, test::SignalSeconds(specs[1]) + 2.5, 29)));
    }
    TempDir dir_;
    // Built from dir_, so it must stay declared after it.
    std::string wav_ = dir_.File("band.wav");
};

TEST_F(DecodeAll, PrintsEachSignalsTextWithFrequencyAndModeThenTheStationsHeard) {
    const auto r = RunCli({"decode", "--all", wav_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // The mode is followed by a blank or an i and then one more blank, so a line without the i has
    // two blanks before its text.
    const std::regex text(R"(^(\d+\.\d) Hz (BPSK31|BPSK63|QPSK31)[ i] (.*)$)");
    std::string bpsk;
    std::string qpsk;
    std::vector<std::string> heard;
    for (const std::string& line : lines) {
        std::smatch m;
        // Station lines are taken out first, because they do not have the form of a text line and
        // would be reported as failures.
        if (line.rfind("heard ", 0) == 0) {
            heard.push_back(line);
        } else if (std::regex_match(line, m, text)) {
            const double f = std::stod(m[1]);
            if (std::abs(f - 812.4) < 3.0 && m[2] == "BPSK31") {
                // A signal's text may be spread over several lines, so the pieces are joined and
                // searched as a whole after the loop.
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
    // The text part accepts a backslash only together with the character after it, so an unescaped
    // quote inside the text makes the line fail. The re in the raw string's delimiter lets the
    // pattern contain a quote next to a parenthesis.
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
    // A lower bound, since one signal's text may take more than one line; stations are counted
    // exactly.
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
    // Five times 35 letters make 175 characters without a blank, which needs at least three lines
    // of 64.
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
        // The 8 is the length of the searched "BPSK63  " with its two blanks, so what remains is
        // the text alone.
        EXPECT_LE(line.size() - text - 8, 64u) << line;
        characters += line.size() - text - 8;
    }
    // Leaves room for 5 of the 175 characters to be lost in decoding.
    EXPECT_GE(characters, 170u) << r.out;
}

TEST_F(DecodeAll, RejectsOptionsOfTheOneChannelDecode) {
    // In turn: a single frequency together with --all, --json without --all, a signal limit of
    // zero, and no input file.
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

// A UDP socket on a free loopback port, standing in for the report network.
class LoopbackCollector {
public:
    LoopbackCollector() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        // The zeroed address leaves the port at 0, which asks the system to pick a free one;
        // getsockname then reads back which it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            port_ = ntohs(a.sin_port);
        }
    }
    ~LoopbackCollector() { close(fd_); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Every datagram that arrives within `ms` of the last one.
    std::vector<std::vector<std::uint8_t>> Receive(int ms) {
        std::vector<std::vector<std::uint8_t>> out;
        pollfd p{fd_, POLLIN, 0};
        // The wait starts again for each datagram, and a poll that times out returns 0 and ends
        // the loop. Datagrams that came before the call are already queued on the bound socket.
        while (poll(&p, 1, ms) == 1) {
            // Larger than any UDP payload, so no datagram is cut short.
            std::vector<std::uint8_t> buf(65536);
            const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
            if (n <= 0) {
                break;
            }
            buf.resize(static_cast<std::size_t>(n));
            out.push_back(std::move(buf));
        }
        return out;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Twelve stations calling CQ across the band in the three modes.
class DecodeAllSpots : public ::testing::Test {
protected:
    void SetUp() override {
        const BandMode modes[] = {BandMode::Bpsk31, BandMode::Bpsk63, BandMode::Qpsk31};
        std::vector<BandSignalSpec> specs(12);
        for (int i = 0; i < 12; ++i) {
            BandSignalSpec& s = specs[static_cast<std::size_t>(i)];
            s.mode = modes[i % 3];
            // The stations lie 240 Hz apart from 520 to 3160 Hz and start 0.2 s after one another.
            // For i = 4 that gives K4ABC in BPSK63 at 1480 Hz, starting at 0.8 s.
            s.frequency = 520.0 + 240.0 * i;
            s.snrDb = 12.0;
            s.startSeconds = 0.2 * i;
            calls_.push_back("K" + std::to_string(i) + "ABC");
            s.text = "CQ CQ de " + calls_.back() + " " + calls_.back() + " pse k\n";
            audio_[calls_.back()] = s.frequency;
        }
        // The modes differ in speed, so the last station to start need not be the last to end; the
        // longest end time sets the length.
        double seconds = 0.0;
        for (const auto& s : specs) {
            seconds = std::max(seconds, s.startSeconds + test::SignalSeconds(s));
        }
        ASSERT_TRUE(WriteWav(wav_, test::MakeBand(specs, seconds + 2.0, 41)));
    }
    TempDir dir_;
    std::string wav_ = dir_.File("band12.wav");
    std::vector<std::string> calls_;
    std::map<std::string, double> audio_;
};

// Each accepted station goes out once, in messages that read back as IPFIX
// without a malformed set, at dial + audio within 5 Hz, with its mode and S/N.
TEST_F(DecodeAllSpots, SendsEachStationHeardOnceAsIpfix) {
    // Bound before the command runs, so that its datagrams wait in the socket until Receive is
    // called.
    LoopbackCollector collector;
    // The call is given in lower case, and the receiver record below must carry it as VK0TST.
    const auto r = RunCli({"decode", "--all", "--json", "--spot", collector.Address(), "--my-call",
                           "vk0tst", "--my-locator", "QF22mx", "--dial", "14070000", wav_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto datagrams = collector.Receive(2000);
    ASSERT_FALSE(datagrams.empty()) << r.err;
    // What the command says it heard.
    std::map<std::string, std::string> heardMode;
    const std::regex heard(R"re(^\{"heard": "([A-Z0-9/]+)", "freq": [0-9.]+, "mode": "(\w+)")re");
    for (const std::string& line : Lines(r.out)) {
        std::smatch m;
        if (std::regex_search(line, m, heard)) {
            heardMode[m[1]] = m[2];
        }
    }
    // Two of the twelve stations may be missed; the checks below go by the stations the command
    // reports.
    EXPECT_GE(heardMode.size(), 10u) << r.out;

    // Kept across the loop, so a template read from one datagram is available for those after it.
    test::IpfixTemplates templates;
    std::map<std::string, int> times;
    for (const auto& d : datagrams) {
        EXPECT_LT(d.size(), 1400u);
        std::string error;
        const auto m = test::ReadIpfix(d, templates, error);
        ASSERT_TRUE(m) << error;
        ASSERT_EQ(m->version, 10);
        ASSERT_FALSE(m->records.empty());
        EXPECT_EQ(m->records[0].strings.at(2), "VK0TST");
        EXPECT_EQ(m->records[0].strings.at(4), "QF22mx");
        // Record 0 describes the receiving station; the ones after it are the stations heard.
        for (std::size_t i = 1; i < m->records.size(); ++i) {
            const auto& rec = m->records[i];
            const std::string call = rec.strings.at(1);
            ++times[call];
            ASSERT_TRUE(audio_.count(call)) << "not on the band: " << call;
            // For K0ABC at 520 Hz this expects 14070520, in hertz.
            EXPECT_NEAR(static_cast<double>(rec.numbers.at(5)), 14070000.0 + audio_[call], 5.0)
                << call;
            const std::string mode = rec.strings.at(10);
            // The reports name the BPSK modes without the B, while QPSK31 keeps its name.
            const std::string expected = heardMode[call] == "bpsk31"   ? "PSK31"
                                         : heardMode[call] == "bpsk63" ? "PSK63"
                                                                       : "QPSK31";
            EXPECT_EQ(mode, expected) << call;
            EXPECT_GT(rec.numbers.at(6), 0) << call;
        }
    }
    EXPECT_EQ(times.size(), heardMode.size());
    for (const auto& [call, n] : times) {
        EXPECT_EQ(n, 1) << call;
        EXPECT_TRUE(heardMode.count(call)) << call;
    }
    EXPECT_NE(r.err.find("spots: " + std::to_string(times.size()) + " stations"), std::string::npos)
        << r.err;

    // tshark reads the same datagrams as IPFIX: every set well formed and every
    // station in a sender record. Its dissector cannot decode an options data
    // record with variable-length fields (the receiver record), which it marks
    // "no template found"; nothing else may be flagged.
    if (!test::LocalService::Installed("tshark")) {
        // A missing tshark fails the test where the test services are expected and skips the rest
        // elsewhere; the checks above have run by then either way.
        if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {
            FAIL() << "tshark is not installed (scripts/install-deps.sh)";
        }
        GTEST_SKIP() << "tshark is not installed";
    }
    const std::string pcap = dir_.File("spots.pcap");
    // The capture gives the datagrams port 4739, whatever port the collector had, and the -d
    // option below tells tshark to decode that port as cflow.
    ASSERT_TRUE(test::WriteUdpPcap(pcap, datagrams, 4739));
    const std::string out = dir_.File("tshark.txt");
    ASSERT_EQ(std::system(("tshark -r '" + pcap + "' -V -d udp.port==4739,cflow > '" + out +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const std::string text = test::ReadFile(out);
    std::size_t versions = 0, malformed = 0, receiverSets = 0;
    for (const std::string& line : Lines(text)) {
        // Comparing with 0 ties the match to the start of the line, so one version line is counted
        // for each message header.
        versions += line.find("    Version: 10") == 0 ? 1 : 0;
        malformed += line.find("[Group: Malformed]") != std::string::npos ? 1 : 0;
        receiverSets += line.find("FlowSet Id: (Data) (39314)") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(versions, datagrams.size()) << text;
    EXPECT_EQ(malformed, receiverSets) << text;
    for (const auto& [call, n] : times) {
        std::string hex;
        for (const char c : call) {
            // Room for a blank, two hex digits and the terminating null.
            char b[4];
            std::snprintf(b, sizeof b, "%s%02x", hex.empty() ? "" : " ", c);
            hex += b;
        }
        // K1ABC is looked up as 4b 31 41 42 43. The line break at the end keeps it from matching
        // the beginning of a longer value.
        EXPECT_NE(text.find("Type 1: Value (hex bytes): " + hex + "\n"), std::string::npos) << call;
    }
}

TEST_F(DecodeAllSpots, SendsNothingWithoutTheReceivingStation) {
    LoopbackCollector collector;
    // The runs lack the call, the locator and the dial frequency in turn. The last has a locator
    // outside the grid, whose first two letters go only from A to R.
    const std::vector<std::vector<std::string>> runs = {
        {"decode", "--all", "--spot", collector.Address(), "--my-locator", "QF22", "--dial",
         "14070000", wav_},
        {"decode", "--all", "--spot", collector.Address(), "--my-call", "VK0TST", "--dial",
         "14070000", wav_},
        {"decode", "--all", "--spot", collector.Address(), "--my-call", "VK0TST", "--my-locator",
         "QF22", wav_},
        {"decode", "--all", "--spot", collector.Address(), "--my-call", "VK0TST", "--my-locator",
         "ZZ99", "--dial", "14070000", wav_}};
    for (const auto& args : runs) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("varkona-cli decode:"), std::string::npos) << r.err;
    }
    EXPECT_NE(RunCli(runs[0]).err.find("--my-call"), std::string::npos);
    // One wait covers all the runs, since a datagram from an earlier one would still be queued.
    EXPECT_TRUE(collector.Receive(300).empty());
}

// Against the broker the test services start: a subscriber gets every line the
// command decodes and every station it hears, each as a JSON object.
TEST_F(DecodeAllSpots, PublishesEveryLineAndStationToTheBroker) {
    VARKONA_REQUIRE_SERVICE("VARKONA_MQTT", "scripts/services.d/mosquitto.sh");
    const std::string broker = std::getenv("VARKONA_MQTT");
    const auto colon = broker.rfind(':');
    const std::string host = broker.substr(0, colon);
    const std::string port = broker.substr(colon + 1);
    // The process id keeps the topics of test runs going on at the same time apart.
    const std::string prefix = "varkona-test/" + std::to_string(getpid());
    const std::string got = dir_.File("sub.txt");
    const std::string pid = dir_.File("sub.pid");
    // The subscriber runs in the background, and the shell writes its process id to a file so that
    // it can be stopped later.
    ASSERT_EQ(std::system(("mosquitto_sub -h " + host + " -p " + port + " -t '" + prefix +
                           "/#' -v > '" + got + "' 2>&1 & echo $! > '" + pid + "'")
                              .c_str()),
              0);
    // The subscriber needs time to connect, as it would miss ordinary messages published before
    // its subscription.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto r = RunCli({"decode", "--all", "--json", "--dial", "14070000", "--mqtt",
                           "mqtt://" + broker + "/" + prefix, wav_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Gives the last messages time to reach the file before the subscriber is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::system(("kill $(cat '" + pid + "')").c_str());

    std::vector<std::string> printedText, printedHeard;
    for (const std::string& line : Lines(r.out)) {
        const auto j = nlohmann::json::parse(line);
        if (j.contains("heard")) {
            printedHeard.push_back(j["heard"]);
        } else {
            printedText.push_back(j["text"]);
        }
    }
    std::vector<std::string> decoded, heard;
    std::string status;
    for (const std::string& line : Lines(test::ReadFile(got))) {
        // With -v each line is the topic, a blank and the payload. The topics used here have no
        // blanks, so the first one is the boundary.
        const auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string topic = line.substr(0, space);
        const std::string payload = line.substr(space + 1);
        if (topic == prefix + "/status") {
            // Each status replaces the one before, so the last one received is checked at the end.
            status = payload;
            continue;
        }
        // With exceptions turned off, a bad payload gives a discarded value, and the assertion can
        // then show the text.
        const auto j = nlohmann::json::parse(payload, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << payload;
        ASSERT_TRUE(j["rf"].is_number()) << payload;
        EXPECT_NEAR(j["rf"].get<double>(), 14070000.0 + j["audio"].get<double>(), 1.0);
        if (topic == prefix + "/decode") {
            decoded.push_back(j["text"]);
        } else if (topic == prefix + "/heard") {
            heard.push_back(j["call"]);
        } else {
            ADD_FAILURE() << "unexpected topic " << topic;
        }
    }
    // Compared unsorted, so the broker must get the texts in the order they were printed.
    EXPECT_EQ(decoded, printedText);
    // Each station once; the list at the end is in the order first heard, the
    // broker's in the order accepted.
    std::sort(heard.begin(), heard.end());
    std::sort(printedHeard.begin(), printedHeard.end());
    EXPECT_EQ(heard, printedHeard);
    EXPECT_GE(heard.size(), 10u);
    EXPECT_EQ(status, "offline");  // said at the clean end
}

}  // namespace
}  // namespace varkona
