// The headless frame and the other programs: a WSJT-X server on a loopback
// port of the test's own sees the frame's messages, and its replies and
// commands act on the frame as the window would.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/FrameOtherPrograms.h"
#include "audio/SoundEngine.h"
#include "otherprograms/WsjtxMessages.h"
#include "support/FrameHarness.h"
#include "support/WsjtxTestServer.h"

namespace varkona {
namespace {

using test::WsjtxServer;

class LogBar final : public OtherProgramsUi {
public:
    std::string ContactCall() const override { return call; }
    void SetContactCall(const std::string& c) override { call = c; }
    void HighlightCall(const std::string& c, const QtColor&, const QtColor&) override {
        highlighted = c;
    }
    void TransmitText(const std::string& air) override { typed += air; }
    std::string call, highlighted, typed;
};

std::string Ini(std::uint16_t port, const std::string& extra = {}) {
    return "[Station]\nCall=W1AW\nLocator=FN31pr\n[Other "
           "programs]\nWsjtxEnabled=1\nWsjtxTarget=127.0.0.1:" +
           std::to_string(port) + "\n" + extra;
}

// Waits (at most 100 ms) for the frame's socket and lets it take what came.
void Serve(MainFrameLogic& frame) {
    pollfd p{frame.OtherPrograms().Fd(), POLLIN, 0};
    poll(&p, 1, 100);
    frame.OtherPrograms().Service();
}

TEST(OtherProgramsFrame, StatusDecodesClearAndCloseReachTheServer) {
    WsjtxServer server;
    test::FrameHarness h(Ini(server.Port()));
    MainFrameLogic& frame = h.Start();
    const auto hello = server.NextOf<WsjtxHeartbeat>();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->id, "Varkona");
    const auto status = server.NextOf<WsjtxStatus>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->mode, "PSK31");
    EXPECT_EQ(status->deCall, "W1AW");
    EXPECT_EQ(status->deGrid, "FN31pr");
    EXPECT_EQ(status->rxDf, static_cast<std::uint32_t>(frame.ChannelFrequency(0) + 0.5));

    // Channel A's text, as the words other tools read.
    for (const char c : std::string("CQ CQ de K1ABC K1ABC pse k\r\n")) {
        frame.OtherPrograms().ReceivedCharacter(0, static_cast<std::uint8_t>(c));
    }
    const auto decode = server.NextOf<WsjtxDecode>();
    ASSERT_TRUE(decode);
    EXPECT_EQ(decode->message, "CQ K1ABC");

    frame.Commands().ChooseBand(2);
    EXPECT_TRUE(server.NextOf<WsjtxClear>());
    h.Close();
    EXPECT_TRUE(server.NextOf<WsjtxClose>());
}

TEST(OtherProgramsFrame, ReplyTunesChannelAAndFillsTheCallHaltEndsTransmitting) {
    WsjtxServer server;
    test::FrameHarness h(Ini(server.Port()));
    MainFrameLogic& frame = h.Start();
    LogBar bar;
    frame.OtherPrograms().SetUi(&bar);
    ASSERT_TRUE(server.NextOf<WsjtxHeartbeat>());

    server.Send(WsjtxReply{"Varkona", QtTime{1}, -5, 0.0, 1456, "PSK31", "CQ K1ABC", false, 0});
    Serve(frame);
    EXPECT_NEAR(frame.ChannelFrequency(0), 1456.0, 0.5);
    EXPECT_EQ(bar.call, "K1ABC");
    // The status follows: the call is the DX call now.
    std::optional<WsjtxStatus> status;
    while ((status = server.NextOf<WsjtxStatus>()) && status->dxCall != "K1ABC") {
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(status->rxDf, 1456u);

    frame.Commands().Transmit();
    ASSERT_EQ(frame.SoundState(), SoundState::Transmit);
    server.Send(WsjtxHaltTx{"Varkona", false});
    Serve(frame);
    EXPECT_EQ(frame.SoundState(), SoundState::Receive);

    // Free text is refused while the operator has not allowed it.
    server.Send(WsjtxFreeText{"Varkona", "QRT", true});
    Serve(frame);
    EXPECT_EQ(frame.OtherPrograms().Session()->Refused(), 1u);

    server.Send(
        WsjtxHighlightCallsign{"Varkona", "K1ABC", QtColor::Rgb(255, 0, 0), QtColor{}, false});
    Serve(frame);
    EXPECT_EQ(bar.highlighted, "K1ABC");
}

// Once the operator allows it, free text goes into the transmit pane as text
// only (no control character, none of the bytes that double as the
// transmitter's codes), and "send" starts a transmission.
TEST(OtherProgramsFrame, FreeTextTheOperatorAllowedIsTypedAndSent) {
    WsjtxServer server;
    test::FrameHarness h(Ini(server.Port(), "AllowTransmit=1\n"));
    MainFrameLogic& frame = h.Start();
    LogBar bar;
    frame.OtherPrograms().SetUi(&bar);
    ASSERT_TRUE(server.NextOf<WsjtxHeartbeat>());

    server.Send(WsjtxFreeText{"Varkona", "TNX \xc2\xa9 \xc2\xae QSO\r\x01 73 \xe2\x82\xac", false});
    Serve(frame);
    EXPECT_EQ(bar.typed, "TNX ? ? QSO 73 \x80");
    EXPECT_EQ(frame.SoundState(), SoundState::Receive);

    server.Send(WsjtxFreeText{"Varkona", " CQ", true});
    Serve(frame);
    EXPECT_EQ(bar.typed, "TNX ? ? QSO 73 \x80 CQ");
    EXPECT_EQ(frame.SoundState(), SoundState::Transmit);
    EXPECT_EQ(frame.OtherPrograms().Session()->Refused(), 0u);
    EXPECT_EQ(FreeTextForAir(std::string(5000, 'x')).size(), kMaxFreeText);
}

TEST(OtherProgramsFrame, CommandsFromAnotherAddressAreIgnored) {
    WsjtxServer server;
    test::FrameHarness h(Ini(server.Port(), "AcceptFrom=192.0.2.1\n"));
    MainFrameLogic& frame = h.Start();
    ASSERT_TRUE(server.NextOf<WsjtxHeartbeat>());
    const double before = frame.ChannelFrequency(0);
    frame.Commands().Transmit();
    ASSERT_EQ(frame.SoundState(), SoundState::Transmit);
    server.Send(WsjtxReply{"Varkona", QtTime{1}, -5, 0.0, 1456, "PSK31", "CQ K1ABC", false, 0});
    server.Send(WsjtxHaltTx{"Varkona", false});
    Serve(frame);
    frame.OtherPrograms().Service();
    EXPECT_EQ(frame.ChannelFrequency(0), before);
    EXPECT_EQ(frame.SoundState(), SoundState::Transmit);
    EXPECT_EQ(frame.OtherPrograms().Session()->Ignored(), 2u);
}

}  // namespace
}  // namespace varkona
