#include "app/RigPeripherals.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "../rig/RigTestSupport.h"
#include "app/MainFrameLogic.h"
#include "app/MainSettings.h"
#include "audio/SoundEngine.h"
#include "logbook/CurrentQso.h"
#include "rig/LinkClient.h"
#include "support/FrameHarness.h"

namespace varkona {
namespace {

// A frame on COM3 (a pseudo-terminal whose lines a recording fake keeps),
// with its link server on a private socket.
struct RigFrame : test::FrameHarness {
    explicit RigFrame(const std::string& port = "[Port]\nNumber=3\nRtsAsPtt=1\nDtrAsPtt=0\n") {
        WriteIni("[Station]\nCall=VK0TST\nName=Ann\n" + port + "Com3Device=" + pty.SlavePath() +
                 "\n");
        RigPeripherals::Options o;
        o.catProgram = "/nonexistent/kamrig";
        o.socketPath = tmp / "link.sock";
        o.lines = &lines;
        o.askYesNo = [this](const std::string& text) {
            asked.push_back(text);
            return false;
        };
        o.portLost = [this] { ++lost; };
        rig = std::make_unique<RigPeripherals>(std::move(o));
        Open(rig.get());
    }
    // The frame goes before the peripherals it drives.
    ~RigFrame() { Close(); }

    // Serves the link the way the frame's loop does: poll the server's fd,
    // step it, until `done`.
    std::thread Serve(std::atomic<bool>& done) {
        return std::thread([this, &done] {
            while (!done) {
                pollfd pfd = {rig->LinkFd(), POLLIN, 0};
                if (poll(&pfd, 1, 5) > 0) {
                    rig->LinkStep();
                }
            }
        });
    }

    std::string Request(const std::string& topic, const std::string& item) {
        LinkClient client;
        EXPECT_TRUE(client.ConnectUnix(rig->SocketPath().string()));
        std::atomic<bool> done{false};
        std::thread serve = Serve(done);
        std::string value;
        EXPECT_TRUE(client.Request(topic, item, value)) << client.LastError();
        done = true;
        serve.join();
        return value;
    }

    test::Pty pty;
    test::FakeLines lines;
    std::vector<std::string> asked;
    int lost = 0;
    std::unique_ptr<RigPeripherals> rig;
};

TEST(RigPeripherals, FrameKeysAndUnkeysThePortAndShutsItDown) {
    RigFrame f;
    ASSERT_TRUE(f.pty.Ok());
    ASSERT_EQ(f.rig->Station().Port().State(), 3);
    EXPECT_FALSE(f.lines.Rts());  // opening never keys
    f.frame->StartSound();
    ASSERT_EQ(f.frame->SoundState(), SoundState::Receive);
    EXPECT_FALSE(f.lines.Rts());
    EXPECT_TRUE(f.lines.Dtr());  // not a PTT line: held high to power an interface

    f.frame->Sound().Transmit();
    ASSERT_EQ(f.frame->SoundState(), SoundState::Transmit);
    EXPECT_TRUE(f.lines.Rts());
    EXPECT_EQ(f.Request("CAT", "Ptt"), "1");
    f.frame->Sound().Receive();
    EXPECT_FALSE(f.lines.Rts());
    EXPECT_EQ(f.Request("CAT", "Ptt"), "0");

    const auto sock = f.rig->SocketPath();
    f.Close();  // shutdown: link server gone, port closed with both lines low
    EXPECT_FALSE(f.lines.Rts());
    EXPECT_FALSE(f.lines.Dtr());
    EXPECT_EQ(f.rig->Station().Port().State(), -1);
    EXPECT_FALSE(std::filesystem::exists(sock));
}

TEST(RigPeripherals, LinkServesTheStationAndModeOfARunningFrame) {
    RigFrame f;
    f.frame->StartSound();  // publishes every item
    EXPECT_EQ(f.Request("Info", "MyCall"), "VK0TST");
    EXPECT_EQ(f.Request("Info", "MyName"), "Ann");
    EXPECT_EQ(f.Request("Info", "Program"), "Varkona");
    EXPECT_EQ(f.Request("QSO", "Mode"), "BPSK");
    EXPECT_EQ(f.Request("CAT", "Khz"), "14070.0");  // 20m, the default band
    f.rig->RefreshQso(ModemMode::Fsk31);            // the window calls this when the mode changes
    EXPECT_EQ(f.Request("QSO", "Mode"), "FSK31");
}

// What another program may do over the link is the operator's choice, kept in
// the settings; the frame's timer takes back any keying left without a
// transmission.
TEST(RigPeripherals, LinkKeyingBandsAndTcpFollowTheOperatorsSettings) {
    RigFrame f;
    f.frame->StartSound();
    LinkClient client;
    ASSERT_TRUE(client.ConnectUnix(f.rig->SocketPath().string()));
    std::atomic<bool> done{false};
    std::thread serve = f.Serve(done);
    f.frame->Sound().Transmit();
    ASSERT_EQ(f.frame->SoundState(), SoundState::Transmit);
    EXPECT_FALSE(client.Poke("CAT", "Ptt", "1"));  // off by default
    EXPECT_NE(client.LastError().find("may not key"), std::string::npos) << client.LastError();
    EXPECT_FALSE(client.Poke("CAT", "Khz", "27555.0"));
    EXPECT_TRUE(client.Poke("CAT", "Khz", "14071.0"));  // 20 m is in the band table
    EXPECT_TRUE(client.Poke("CAT", "Khz", "7040.0"));   // and so is 40 m

    // A free port on loopback for the TCP listener.
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    close(probe);

    LinkSettings link;
    link.othersMayTransmit = true;
    link.tcp = true;
    link.tcpPort = port;
    ASSERT_TRUE(f.rig->ApplyLinkSettings(link)) << f.rig->LinkError();
    EXPECT_NE(f.Ini().find("OtherProgramsMayTransmit=1"), std::string::npos) << f.Ini();
    EXPECT_NE(f.Ini().find("TcpPort=" + std::to_string(port)), std::string::npos);
    LinkClient tcp;
    ASSERT_TRUE(tcp.ConnectTcp(static_cast<std::uint16_t>(port))) << tcp.LastError();
    EXPECT_TRUE(tcp.Poke("CAT", "Ptt", "1")) << tcp.LastError();  // allowed, and transmitting
    f.frame->Sound().Receive();
    EXPECT_FALSE(tcp.Poke("CAT", "Ptt", "1"));  // allowed, but receiving
    link.tcp = false;
    ASSERT_TRUE(f.rig->ApplyLinkSettings(link));
    std::string value;
    EXPECT_FALSE(tcp.Request("CAT", "Ptt", value, 1000));  // its connection went with the listener
    EXPECT_FALSE(LinkClient().ConnectTcp(static_cast<std::uint16_t>(port)));
    done = true;
    serve.join();

    // Keyed with no transmission in progress: the next tick unkeys.
    f.rig->SetPtt(true);
    ASSERT_TRUE(f.lines.Rts());
    f.frame->Tick();
    EXPECT_FALSE(f.lines.Rts());
    EXPECT_EQ(f.Request("CAT", "Ptt"), "0");
}

TEST(RigPeripherals, LostPortIsReportedOnTheTimer) {
    RigFrame f;
    f.frame->StartSound();
    f.frame->Tick();
    EXPECT_EQ(f.lost, 0);
    f.pty.CloseMaster();
    for (int i = 0; i < 300 && f.lost == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        f.frame->Tick();
    }
    EXPECT_EQ(f.lost, 1);
}

TEST(RigPeripherals, PortThatCannotOpenIsDroppedFromTheSettings) {
    const auto ini = [&] {
        RigFrame f("[Port]\nNumber=4\nCom4Device=/nonexistent/ttyUSB9\n");
        EXPECT_EQ(f.asked.size(), 1u);
        for (const std::string& asked : f.asked) {
            EXPECT_EQ(asked.rfind("Cannot open /nonexistent/ttyUSB9: No such file", 0), 0u)
                << asked;
        }
        EXPECT_EQ(f.frame->Settings().portNumber, 0);
        f.Close();
        return f.Ini();
    }();
    EXPECT_NE(ini.find("Number=0\n"), std::string::npos) << ini;
}

TEST(RigPeripherals, PttDialogChoicesReachThePortAndTheSettings) {
    RigFrame f;
    PttDialogResult r;
    r.portIndex = 3;
    r.useIcomCiv = true;
    r.baudText = "9600";
    r.modelText = "58   IC706mk2G";
    r.dtrAsPtt = true;  // RTS no longer keys
    f.rig->ApplyPttDialog(r);
    EXPECT_EQ(f.rig->Station().Port().State(), 3);
    EXPECT_EQ(f.rig->Station().Port().LastParameters().baud, 9600);
    // Band apply tunes the radio: 20m (14070 kHz) by default.
    EXPECT_EQ(f.pty.ReadBytes(11), (std::vector<std::uint8_t>{0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00,
                                                              0x00, 0x07, 0x14, 0x00, 0xFD}));
    f.frame->StartSound();
    f.frame->Sound().Transmit();
    EXPECT_TRUE(f.lines.Dtr());
    EXPECT_TRUE(f.rig->Station().Rig().Ptt());
    MainSettings& s = f.frame->Settings();
    EXPECT_EQ(s.icomAddr, 0x58);
    EXPECT_EQ(s.serialSpeed, 9600);
    EXPECT_TRUE(s.useIcomCiv);
    EXPECT_FALSE(s.rtsAsPtt);
    EXPECT_TRUE(s.dtrAsPtt);
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

class PlainQsoHost final : public QsoHost {
public:
    ModemMode CurrentMode() const override { return ModemMode::Bpsk31; }
    double BandStartKilohertz() const override { return 14070.0; }
};

std::string TodayUtc(const char* pattern) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, pattern, &tm);
    return buf;
}

TEST(RigPeripherals, TheContactBeingEnteredTravelsBothWays) {
    RigFrame f;
    f.frame->StartSound();
    PlainQsoHost host;
    CurrentQso qso(host, f.tmp / "Varkona.log");
    int changed = 0;
    f.rig->AttachQso(&qso, [&] { ++changed; });

    qso.call = "K1ABC";
    qso.TouchQso();
    f.rig->PublishQso(ModemMode::Bpsk31, 1);
    EXPECT_EQ(f.Request("QSO", "Call"), "K1ABC");
    // The contact's time is today's, not a day count read as seconds.
    EXPECT_EQ(f.Request("QSO", "Date"), TodayUtc("%x"));

    LinkClient client;
    ASSERT_TRUE(client.ConnectUnix(f.rig->SocketPath().string()));
    std::atomic<bool> done{false};
    std::thread serve = f.Serve(done);
    EXPECT_TRUE(client.Poke("QSO", "Name", "Bob"));
    EXPECT_TRUE(client.Poke("QSO", "Qth", "Paris"));
    done = true;
    serve.join();
    EXPECT_EQ(qso.name, "Bob");
    EXPECT_EQ(qso.qth, "Paris");
    EXPECT_TRUE(qso.qsoUnsaved);
    EXPECT_EQ(changed, 2);

    qso.qsoCommand = "Save";
    f.rig->PublishQsoCommand();
    EXPECT_EQ(f.Request("QSO", "Command"), "Save");
    f.rig->AttachQso(nullptr, {});
}

}  // namespace
}  // namespace varkona
