/*
 * Runs a whole RigStation once from open to shutdown, with a pty as the radio and a LinkClient on
 * a Unix socket as the outside program. A PTT change has to reach the client through LinkStep(),
 * and a band change has to reach the pty as a CI-V frame.
 */
#include "rig/RigStation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "RigTestSupport.h"
#include "rig/LinkClient.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

class NoPrompt final : public RigPrompt {
public:
    bool AskYesNo(const std::string&) override { return false; }
};

TEST(RigStationTest, PttReachesTheLinkAndBandApplyTheRadio) {
    test::Pty pty;
    ASSERT_TRUE(pty.Ok());
    NoPrompt prompt;
    RigStation station(prompt, "/nonexistent/kamrig");
    station.SetComDevice(5, pty.SlavePath());
    station.Rig().Settings() = {5, 1, 1, 0, 9600, 1, 0x04};
    station.OpenRigPort();
    ASSERT_EQ(station.Port().State(), 5);

    const test::TempDir tmp;
    const auto sock = tmp / "link.sock";
    ASSERT_TRUE(station.CreateLinkServer(sock)) << station.LinkError();
    ASSERT_GE(station.LinkFd(), 0);

    LinkClient client;
    ASSERT_TRUE(client.ConnectUnix(sock.string()));
    station.LinkStep();
    station.SetPtt(true);
    std::string ptt;
    // The client blocks for the answer, so serve it from a second thread.
    std::atomic<bool> done{false};
    std::thread serve([&] {
        while (!done) {
            station.LinkStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // A failing ASSERT would return here with serve still joinable, and destroying such a thread
    // ends the process; EXPECT lets the code go on to set done and join.
    EXPECT_TRUE(client.Request("CAT", "Ptt", ptt));
    done = true;
    serve.join();
    EXPECT_EQ(ptt, "1");

    station.ApplyBand(4, 14070.0f);
    // For address 04 the frequency takes four BCD bytes, not five: 14070000 Hz becomes 00 00 07
    // 14.
    EXPECT_EQ(pty.ReadBytes(10), (std::vector<std::uint8_t>{0xFE, 0xFE, 0x04, 0xE0, 0x05, 0x00,
                                                            0x00, 0x07, 0x14, 0xFD}));
    EXPECT_FALSE(station.Tick());
    station.TerminateCatProgram();
    station.DestroyLinkServer();
    EXPECT_FALSE(std::filesystem::exists(sock));
    station.CloseRigPort();
    EXPECT_EQ(station.Port().State(), -1);
}

}  // namespace
}  // namespace varkona
