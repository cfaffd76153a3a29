// The WSJT-X UDP messages of varkona-cli against the protocol's reference
// server, udp_daemon (Debian package wsjtx), run on a free loopback port.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "rig/LinkClient.h"
#include "rig/LinkRegistry.h"
#include "rig/LinkServer.h"
#include "rig/ProgramLink.h"
#include "support/BandRecording.h"
#include "support/ChildProcess.h"

namespace varkona {
namespace {

using test::BandSignalSpec;
using test::ChildProcess;
using test::RunCli;
using test::TempDir;
using test::WriteWav;

// Looks for an executable along PATH, with /usr/bin added at the end in case PATH lacks it. The
// loop cuts the list at its colons; for the last entry find gives npos, which min turns into the
// end of the string. With PATH set to "/bin" the list is "/bin:/usr/bin", 13 characters long: the
// entries are 0 to 4 and 5 to 13, and then at is 14 and the loop ends.
std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    dirs += ":/usr/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(at, end - at)) / name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        at = end + 1;
    }
    return std::nullopt;
}

// A UDP socket bound to a free loopback port, or (bound = false) a probe.
int BindLoopback(std::uint16_t port, std::uint16_t* bound = nullptr) {
    // Port 0 lets the system choose a free port, which getsockname then reads back into bound. On
    // success the caller owns the descriptor and has to close it; -1 means that the port could not
    // be bound, which ReferenceServer takes as a sign that the server has it.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    if (bound != nullptr) {
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        *bound = ntohs(a.sin_port);
    }
    return fd;
}

// udp_daemon on a free loopback port.
class ReferenceServer {
public:
    // Gets a free port from the system, releases it and starts the server there. The server gives
    // no direct sign that it is ready, so the constructor tries to bind the same port until that
    // fails. It tries up to 500 times with 10 ms between, about five seconds in all, and then
    // drops the process so that Running() is false.
    ReferenceServer() {
        const auto program = FindProgram("udp_daemon");
        if (!program) {
            return;
        }
        const int probe = BindLoopback(0, &port_);
        close(probe);
        // The offscreen platform lets a Qt program start on a machine without a display.
        server_.emplace(std::vector<std::string>{*program, "--port", std::to_string(port_)},
                        std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"});
        // Listening once the port is taken.
        for (int i = 0; i < 500; ++i) {
            const int fd = BindLoopback(port_);
            if (fd < 0) {
                return;
            }
            // The probe has to be closed at once, or it would itself keep the server from taking
            // the port.
            close(fd);
            usleep(10000);
        }
        server_.reset();
    }
    bool Running() const { return server_ && server_->Started(); }
    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }
    // Its output until it reports the client gone (or a quiet second).
    std::string OutputUntilClosed() {
        // Needs a running server, so call it only after REQUIRE_UDP_DAEMON. The line that reports
        // the removal is part of the result, as the tests look for it too.
        std::string all;
        while (auto line = server_->ReadLine(3000)) {
            all += *line + "\n";
            if (line->find("Removed WSJT-X instance") != std::string::npos) {
                break;
            }
        }
        return all;
    }

private:
    // Stays 0 when the program was not found.
    std::uint16_t port_ = 0;
    // Empty when the program was not found or did not take its port in time.
    std::optional<ChildProcess> server_;
};

// A macro because FAIL and GTEST_SKIP return from the function they stand in; inside a helper they
// would leave just the helper and the test would go on. Where VARKONA_TEST_SERVICES is set the
// server is expected to be there, so its absence is a failure and not a skip. The do-while makes
// the whole a single statement.
#define REQUIRE_UDP_DAEMON(server)                                                           \
    do {                                                                                     \
        if (!(server).Running()) {                                                           \
            if (std::getenv("VARKONA_TEST_SERVICES") != nullptr) {                           \
                FAIL() << "udp_daemon (Debian package wsjtx) did not start";                 \
            }                                                                                \
            GTEST_SKIP() << "udp_daemon is not installed (scripts/install-deps.sh adds it)"; \
        }                                                                                    \
    } while (false)

// A settings folder for the run: the station's call and locator, and what
// the test adds.
class Settings {
public:
    // The extra text is placed right after the Locator line, so it needs its own section header
    // unless it belongs to [Station]. The environment variables apply to the whole process and to
    // programs it starts, so an object of this class must exist before RunCli is called and must
    // outlive the run, and there should be one at a time.
    explicit Settings(const std::string& extra = {}) {
        std::filesystem::create_directories(dir_ / "varkona");
        test::WriteFile(dir_ / "varkona" / "Varkona.ini",
                        "[Station]\nCall=W1AW\nLocator=FN31pr\n" + extra);
        setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
        setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
        // No window of the machine's own is told of what the tests log.
        setenv(kLinkSocketEnv, dir_.File("link.sock").c_str(), 1);
    }
    // The variables are cleared here, before dir_ is destroyed, so they never point to a folder
    // that has gone.
    ~Settings() {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv(kLinkSocketEnv);
    }
    std::string Log() const { return dir_.File("Varkona.log"); }

private:
    TempDir dir_;
};

// Builds one recording with twelve stations that overlap in time at different pitches, levels and
// modes, decodes it with --all and reads what the reference server understood from the messages.
// This checks the decoder and the message format together.
TEST(WsjtxUdp, ReferenceServerSeesEveryStationOfABusyBand) {
    ReferenceServer server;
    REQUIRE_UDP_DAEMON(server);
    struct Row {
        BandMode mode;
        bool inverted;
        double frequency, snrDb, start;
        const char* text;
        const char* expected;  // the decode's words
    };
    // The expected words are the called station, or CQ, followed by the caller, without the rest
    // of the sentence.
    const Row rows[] = {
        {BandMode::Bpsk31, false, 412.3, 3.0, 0.0, "CQ CQ CQ de K1ABC K1ABC pse k\n", "CQ K1ABC"},
        {BandMode::Bpsk63, false, 655.8, 6.0, 2.1, "W1AW de DL2XYZ DL2XYZ tnx for the call\n",
         "W1AW DL2XYZ"},
        {BandMode::Qpsk31, false, 903.1, 3.0, 4.4, "CQ CQ de 9A1AA 9A1AA 9A1AA k\n", "CQ 9A1AA"},
        {BandMode::Bpsk31, false, 1101.7, 12.0, 1.3, "VK2ABC de G4XYZ G4XYZ rst 599 599\n",
         "VK2ABC G4XYZ"},
        {BandMode::Bpsk31, false, 1298.2, 3.0, 6.0, "CQ DX de JA1QRP JA1QRP ar k\n", "CQ JA1QRP"},
        {BandMode::Qpsk31, true, 1502.9, 6.0, 0.7, "F5ABC de ON4ZZ ON4ZZ the weather is fine\n",
         "F5ABC ON4ZZ"},
        {BandMode::Bpsk63, false, 1748.4, 6.0, 3.3, "CQ CQ de W9XYZ W9XYZ W9XYZ k\n", "CQ W9XYZ"},
        {BandMode::Bpsk31, false, 2003.6, 6.0, 5.2, "SM5AAA de OH2BB OH2BB ur signal is good\n",
         "SM5AAA OH2BB"},
        {BandMode::Qpsk31, false, 2251.0, 9.0, 2.8, "CQ test de EA3ZZ EA3ZZ test\n", "CQ EA3ZZ"},
        {BandMode::Bpsk31, false, 2499.5, 3.0, 7.1, "PA0XX de I2ABC I2ABC rig is 100 w\n",
         "PA0XX I2ABC"},
        {BandMode::Bpsk63, false, 2801.2, 12.0, 0.2, "CQ CQ de N2QQ N2QQ pse k\n", "CQ N2QQ"},
        {BandMode::Bpsk31, false, 3102.8, 6.0, 3.9, "ZL1AB de K7UV K7UV name Bob qth Utah\n",
         "ZL1AB K7UV"},
    };
    std::vector<BandSignalSpec> specs;
    double end = 0.0;
    for (const Row& row : rows) {
        BandSignalSpec s;
        s.mode = row.mode;
        s.inverted = row.inverted;
        s.frequency = row.frequency;
        s.snrDb = row.snrDb;
        s.startSeconds = row.start;
        s.text = row.text;
        // BPSK63 sends at twice the speed of BPSK31, so its text is doubled to keep the station on
        // the air for a similar time.
        if (s.mode == BandMode::Bpsk63) {
            s.text += s.text;
        }
        specs.push_back(s);
        // Signals start at different times, so the last row need not be the last to finish. The
        // recording must reach past the latest end, with 1.5 seconds to spare.
        end = std::max(end, s.startSeconds + test::SignalSeconds(s));
    }
    TempDir dir;
    const std::string wav = dir.File("band.wav");
    ASSERT_TRUE(WriteWav(wav, test::MakeBand(specs, end + 1.5, 11)));

    const auto r = RunCli({"decode", "--all", "--wsjtx-udp", server.Target(), wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = server.OutputUntilClosed();
    EXPECT_NE(out.find("Discovered WSJT-X instance: Varkona"), std::string::npos) << out;
    EXPECT_NE(out.find("Mode changed to PSK31"), std::string::npos) << out;
    // Each station (each said its call twice, so the decoder accepts it), in the words it said: a
    // letter of the called station may be misread, never the caller's call or a CQ.
    for (const Row& row : rows) {
        const std::string expected = row.expected;
        // The caller is taken with its leading space, " DL2XYZ" from "W1AW DL2XYZ", so the search
        // cannot match the tail of a longer call.
        const std::string caller = expected.substr(expected.find(' '));
        // The server shows the sender as an IPv4 address mapped into IPv6, hence the ::ffff: in
        // front.
        const std::string prefix = "Varkona(::ffff:127.0.0.1): Decoded ";
        const bool exact = out.find(prefix + expected + "\n") != std::string::npos;
        // For a CQ the whole text has to match. For a directed call, a line that ends in the right
        // caller is enough.
        const bool callerOnly =
            expected.rfind("CQ ", 0) != 0 && out.find(caller + "\n") != std::string::npos;
        EXPECT_TRUE(exact || callerOnly) << expected << "\n" << out << r.out;
    }
    EXPECT_NE(out.find("Removed WSJT-X instance: Varkona"), std::string::npos) << out;
}

TEST(WsjtxUdp, LogAddShowsTheContactAndItsAdifRecord) {
    ReferenceServer server;
    REQUIRE_UDP_DAEMON(server);
    const Settings settings;
    // The call is given in small letters and the frequency in hertz, and the checks expect DL1ABC
    // and 14.071010 MHz. The two-part option values are single arguments, so the date and time
    // need no quoting.
    const auto r = RunCli({"log",        "add",          "--call",      "dl1abc",
                           "--freq",     "14071010",     "--mode",      "bpsk31",
                           "--name",     "Jürgen",       "--rst-sent",  "599",
                           "--rst-rcvd", "579",          "--time",      "2026-12-18 04:05:06",
                           "--log",      settings.Log(), "--wsjtx-udp", server.Target()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Logged DL1ABC 2026-12-18 04:05:06 UTC 14.071010 MHz BPSK"),
              std::string::npos)
        << r.out;
    const std::string out = server.OutputUntilClosed();
    EXPECT_NE(out.find("Dial frequency changed to 14071010"), std::string::npos) << out;
    EXPECT_NE(out.find("Mode changed to PSK31"), std::string::npos) << out;
    // Grid and power were not given and stay empty. The operator, own call and own grid are not on
    // the command line either; they come from the Call and Locator that Settings wrote.
    EXPECT_NE(out.find("Logged DL1ABC grid:  power:  sent: 599 recd: 579 freq: 14071010 "
                       "time_off: 2026-12-18 04:05:06.0 op: W1AW my_call: W1AW my_grid: FN31pr"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<CALL:6>DL1ABC<QSO_DATE:8>20261218<TIME_ON:6>040506"), std::string::npos)
        << out;
    EXPECT_NE(out.find("<MODE:3>PSK<SUBMODE:6>BPSK31"), std::string::npos) << out;
    // ADIF lengths count bytes here: Jürgen has six letters, but ü takes two bytes in UTF-8, which
    // makes seven.
    EXPECT_NE(out.find("<NAME:7>Jürgen"), std::string::npos) << out;
    // The log holds it too.
    EXPECT_NE(test::ReadFile(settings.Log()).find("DL1ABC"), std::string::npos);
}

TEST(WsjtxUdp, LogAddHandsOffToTheLoggersInTheSettings) {
    std::uint16_t contactPort = 0, adifPort = 0;
    // Both sockets are bound before the command runs. The system then queues the datagrams, so
    // they can be read after the command has ended, and no thread is needed to wait for them.
    const int contact = BindLoopback(0, &contactPort);
    const int adif = BindLoopback(0, &adifPort);
    ASSERT_GE(contact, 0);
    ASSERT_GE(adif, 0);
    const Settings settings("[Other programs]\nContactInfoEnabled=1\nContactInfoTarget=127.0.0.1:" +
                            std::to_string(contactPort) + "\nAdifEnabled=1\nAdifTarget=127.0.0.1:" +
                            std::to_string(adifPort) + "\n");
    const auto r = RunCli({"log", "add", "--call", "OH2ABC", "--band", "20m", "--name", "Åsa",
                           "--log", settings.Log()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    char buf[65536];
    // Two seconds at most for each message: if none comes, recv returns -1 and the test fails
    // instead of hanging.
    timeval tv{2, 0};
    setsockopt(contact, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(adif, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssize_t n = recv(contact, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    const std::string xml(buf, static_cast<std::size_t>(n));
    EXPECT_NE(xml.find("<call>OH2ABC</call>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<name>Åsa</name>"), std::string::npos) << xml;
    n = recv(adif, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    const std::string record(buf, static_cast<std::size_t>(n));
    EXPECT_NE(record.find("<CALL:6>OH2ABC"), std::string::npos) << record;
    // The station's own call is not among the options, so it has to be filled in from the
    // settings.
    EXPECT_NE(record.find("<STATION_CALLSIGN:4>W1AW"), std::string::npos) << record;
    close(contact);
    close(adif);
}

TEST(WsjtxUdp, LogAddKeepsTheLogBarsChecksAndLosesNothingWithoutALogger) {
    // Loggers switched on but none running: the contact is logged all the same.
    const Settings settings(
        "[Other programs]\nContactInfoEnabled=1\nContactInfoTarget=127.0.0.1:9\n");
    // The frequency is written as 7.035 here and as 14071010 in the test above, so both megahertz
    // and hertz have to be understood.
    const auto saved = RunCli({"log", "add", "--call", "K1ABC", "--freq", "7.035", "--log",
                               settings.Log(), "--wsjtx-udp", "127.0.0.1:9"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(test::ReadFile(settings.Log()).find("K1ABC"), std::string::npos);
    // Some of these values look right and still must be refused: 30 February has the form of a
    // date but does not exist, and 99999 is above 65535, the highest port number.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--call", "", "--freq", "14070000"}, "Call field is empty. QSO data not saved."},
        {{"--call", "K1ABC"}, "give the frequency (--freq) or the band (--band)"},
        {{"--call", "K1ABC", "--band", "11m"}, "no band '11m'"},
        {{"--call", "K1ABC", "--freq", "fast"}, "--freq takes"},
        {{"--call", "K1ABC", "--freq", "1", "--band", "20m"}, "not both"},
        {{"--call", "K1ABC", "--band", "20m", "--mode", "pactor"}, "--mode takes"},
        {{"--call", "K1ABC", "--band", "20m", "--time", "2026-02-30 10:00"}, "--time takes"},
        {{"--call", "K1ABC", "--band", "20m", "--wsjtx-udp", "host:99999"}, "--wsjtx-udp"},
    };
    for (const auto& c : cases) {
        // The log path is always given, so a case that was wrongly accepted would write to the
        // test's own log.
        std::vector<std::string> args = {"log", "add", "--log", settings.Log()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = RunCli(args);
        EXPECT_NE(r.exitCode, 0) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// With a window running, log add has it announce the contact on its program
// link as its own save does, so a logger following the link logs it too;
// with none running nothing is said and nothing breaks.
TEST(WsjtxUdp, LogAddIsAnnouncedOnTheRunningWindowsLink) {
    const Settings settings("");
    const TempDir dir;
    const auto socket = dir.Path() / "link.sock";
    LinkRegistry registry;
    ProgramLink link(registry);
    // The link is given the same log file that the command writes, as it would be for a window
    // that has this log open.
    link.SetLogPath(settings.Log());
    LinkServer server(registry);
    ASSERT_TRUE(server.ListenUnix(socket)) << server.LastError();
    std::atomic<bool> stop{false};
    // This thread plays the window: it serves the link while the main thread runs the command. The
    // poll waits 10 ms at most, so the loop soon sees stop even when nothing arrives. From here
    // until the join, the server, the link and the registry are left to this thread.
    std::thread window([&] {
        while (!stop) {
            server.Step();
            pollfd p{server.Fd(), POLLIN, 0};
            poll(&p, 1, 10);
        }
    });
    // The logger has to be connected and subscribed before the command runs, or it would miss the
    // announcement.
    LinkClient logger;
    ASSERT_TRUE(logger.ConnectUnix(socket.string()));
    ASSERT_TRUE(logger.Advise("QSO", "Call"));
    ASSERT_TRUE(logger.Advise("QSO", "Command"));
    // Events that are already there after subscribing are read and dropped, so that seen holds
    // only what the command causes.
    while (logger.NextEvent(100)) {
    }

    // Replaces the socket path that Settings chose, where nothing listens, with that of the window
    // above.
    setenv(kLinkSocketEnv, socket.c_str(), 1);
    const auto r = RunCli({"log", "add", "--call", "K1ABC", "--band", "20m", "--log",
                           settings.Log(), "--time", "2026-12-18 04:05:06"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> seen;
    while (const auto e = logger.NextEvent(500)) {
        seen.push_back(e->item + "=" + e->value);
    }
    // The order matters as well: the call has to be known when Save arrives, since a logger acts
    // on the Save.
    EXPECT_EQ(seen, (std::vector<std::string>{"Call=K1ABC", "Command=Save"}));

    // No server listens at this path, so to the command it is as if no window were running.
    setenv(kLinkSocketEnv, (dir.Path() / "nobody.sock").c_str(), 1);
    const auto alone =
        RunCli({"log", "add", "--call", "W1AW", "--band", "20m", "--log", settings.Log()});
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(alone.err, "");
    // The semicolons on both sides make this match a whole field of the log and not part of
    // another one.
    EXPECT_NE(test::ReadFile(settings.Log()).find(";W1AW;"), std::string::npos);
    // The thread uses local variables by reference, so it must be stopped and joined before they
    // are destroyed. Destroying a std::thread that is still joinable would also end the whole test
    // program.
    stop = true;
    window.join();
}

}  // namespace
}  // namespace varkona
