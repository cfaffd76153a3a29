/*
 * Drives the session that talks to other programs, with recorders in place of the network and the
 * main program. Outgoing datagrams are stored and decoded again for the checks; incoming ones are
 * encoded here and passed to Receive with a chosen sender address, and the actions they cause land
 * on the recording host. Time is handed in as plain milliseconds, so no test has to wait. The
 * tests cover heartbeats and status, commands obeyed or refused, the schema agreed with a server,
 * the datagrams sent for a saved contact and the activity text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logbook/Adif.h"
#include "logbook/LogDate.h"
#include "logbook/TextReader.h"
#include "otherprograms/OtherProgramsSession.h"

namespace varkona {
namespace {

struct Sent {
    UdpChannel channel;
    // A copy of its own, because the span given to Send is only a view of the caller's bytes.
    std::vector<std::uint8_t> bytes;
};

class RecordingOutput final : public DatagramOutput {
public:
    // Reports success, so the session sees no failed sends in these tests.
    bool Send(UdpChannel channel, std::span<const std::uint8_t> datagram) override {
        sent.push_back({channel, {datagram.begin(), datagram.end()}});
        return true;
    }
    // Decodes what went out on the WSJT-X channel in the order of sending and skips the other
    // channels. Those datagrams must be well formed, as the decoded value is used directly.
    std::vector<WsjtxMessage> Wsjtx() const {
        std::vector<WsjtxMessage> out;
        for (const Sent& s : sent) {
            if (s.channel == UdpChannel::Wsjtx) {
                out.push_back(DecodeWsjtx(s.bytes)->message);
            }
        }
        return out;
    }
    std::vector<Sent> sent;
};

// Keeps the last values passed in, while halts are counted because the same command is sent
// several times. A field still at its initial value shows that the command did not get through.
class RecordingHost final : public OtherProgramsHost {
public:
    void ReplyTo(double hz, const std::string& call) override {
        replyHz = hz;
        replyCall = call;
    }
    void HaltTransmit() override { ++halts; }
    void FreeText(const std::string& text, bool send) override {
        freeText = text;
        freeSend = send;
    }
    void SetLocator(const std::string& l) override { locator = l; }
    void HighlightCall(const std::string& call, const QtColor& bg, const QtColor&) override {
        highlighted = call;
        background = bg;
    }
    double replyHz = 0;
    std::string replyCall, freeText, locator, highlighted;
    bool freeSend = false;
    int halts = 0;
    QtColor background;
};

// Only the WSJT-X channel is switched on. allowTransmit keeps its default, under which free text
// is refused.
OtherProgramsSettings WsjtxOn() {
    OtherProgramsSettings s;
    s.wsjtxEnabled = true;
    return s;
}

// The status set before Start is held back and follows the first heartbeat. Tick(15999) is 14999
// ms after the start and sends nothing; Tick(16000) completes the 15 seconds. With the changed
// status and the Close from Stop that makes five messages.
TEST(OtherProgramsSession, HeartbeatEveryFifteenSecondsAndStatusOnlyOnChange) {
    RecordingOutput out;
    OtherProgramsSession session(WsjtxOn(), out);
    StationStatus st;
    st.dialHz = 14070000;
    st.mode = "PSK31";
    session.SetStatus(st);
    session.Start(1000);
    session.Tick(15999);
    session.SetStatus(st);  // unchanged: nothing
    session.Tick(16000);
    st.dxCall = "K1ABC";
    session.SetStatus(st);
    session.Stop();
    session.Tick(60000);  // after Close nothing more goes out
    const auto m = out.Wsjtx();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<WsjtxHeartbeat>(m[0]));
    EXPECT_EQ(std::get<WsjtxStatus>(m[1]).dialHz, 14070000u);
    EXPECT_EQ(std::get<WsjtxStatus>(m[1]).mode, "PSK31");
    EXPECT_TRUE(std::holds_alternative<WsjtxHeartbeat>(m[2]));
    EXPECT_EQ(std::get<WsjtxStatus>(m[3]).dxCall, "K1ABC");
    EXPECT_TRUE(std::holds_alternative<WsjtxClose>(m[4]));
}

// Default settings have every channel off, so start, decode, saved contact and stop must all stay
// silent.
TEST(OtherProgramsSession, NothingGoesOutUntilSwitchedOn) {
    RecordingOutput out;
    OtherProgramsSession session(OtherProgramsSettings{}, out);
    session.Start(0);
    session.Decoded({"CQ K1ABC", 1000, 5, "PSK31", 0, false});
    QsoRecord record(logdate::FromCivil(2026, 12, 18, 4, 0, 0));
    record.call = "K1ABC";
    session.QsoSaved(record, {"W1AW", "FN31"});
    session.Stop();
    EXPECT_TRUE(out.sent.empty());
}

TEST(OtherProgramsSession, CommandsFromTheConfiguredAddressReachTheHost) {
    RecordingOutput out;
    RecordingHost host;
    OtherProgramsSession session(WsjtxOn(), out, &host);
    session.Start(0);
    const auto receive = [&](const WsjtxMessage& m, const char* from = "127.0.0.1") {
        session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(m), from, 5);
    };
    receive(WsjtxReply{"Varkona", QtTime{1}, -3, 0.0, 1234, "PSK31", "CQ K1ABC", false, 0});
    EXPECT_EQ(host.replyHz, 1234.0);
    // The reply carries no call sign field of its own; K1ABC is taken from its text, "CQ K1ABC".
    EXPECT_EQ(host.replyCall, "K1ABC");
    receive(WsjtxHaltTx{"Varkona", false});
    EXPECT_EQ(host.halts, 1);
    receive(WsjtxLocation{"Varkona", "FN42ab"});
    EXPECT_EQ(host.locator, "FN42ab");
    receive(WsjtxHighlightCallsign{"Varkona", "K1ABC", QtColor::Rgb(255, 0, 0), QtColor{}, false});
    EXPECT_EQ(host.highlighted, "K1ABC");
    EXPECT_EQ(host.background.Red(), 255);
    // Another loopback address counts as loopback; ::1 too.
    receive(WsjtxHaltTx{"Varkona", false}, "127.0.0.2");
    receive(WsjtxHaltTx{"Varkona", false}, "::1");
    EXPECT_EQ(host.halts, 3);
    // Reply, location, highlight and three halts make six.
    EXPECT_EQ(session.Activity(UdpChannel::Wsjtx).received, 6u);
    EXPECT_EQ(session.Activity(UdpChannel::Wsjtx).lastReceivedMillis, 5);
}

TEST(OtherProgramsSession, ForeignSendersMalformedDataAndFreeTextAreRefused) {
    RecordingOutput out;
    RecordingHost host;
    OtherProgramsSession session(WsjtxOn(), out, &host);
    session.Start(0);
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxHaltTx{"Varkona", false}), "192.0.2.7", 1);
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxHaltTx{"Varkona", false}),
                    "::ffff:10.0.0.1", 1);
    EXPECT_EQ(host.halts, 0);
    EXPECT_EQ(session.Ignored(), 2u);

    // Magic number and schema 3 are right, but only two of the four bytes of the message type
    // follow. The sender is loopback, so this counts as malformed and not as ignored.
    const std::vector<std::uint8_t> junk = {0xad, 0xbc, 0xcb, 0xda, 0, 0, 0, 3, 0, 0};
    session.Receive(UdpChannel::Wsjtx, junk, "127.0.0.1", 1);
    EXPECT_EQ(session.Malformed(), 1u);

    // Address and format are in order here. The text is refused because sending it would transmit
    // and the settings do not allow that, and the reason is kept in LastProblem.
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxFreeText{"Varkona", "QRT", true}),
                    "127.0.0.1", 1);
    EXPECT_EQ(host.freeText, "");
    EXPECT_EQ(session.Refused(), 1u);
    EXPECT_NE(session.LastProblem().find("Free text refused"), std::string::npos);

    // A location that is no locator is refused as well.
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxLocation{"Varkona", "; rm -rf"}),
                    "127.0.0.1", 1);
    EXPECT_EQ(host.locator, "");
    // Commands addressed to another client's id are not ours.
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxHaltTx{"WSJT-X", false}), "127.0.0.1", 1);
    EXPECT_EQ(host.halts, 0);

    // The same host is used again. Its text was still empty above, so "QRT" can only come from
    // this second session.
    OtherProgramsSettings allowed = WsjtxOn();
    allowed.allowTransmit = true;
    OtherProgramsSession permitted(allowed, out, &host);
    permitted.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxFreeText{"Varkona", "QRT", true}),
                      "127.0.0.1", 1);
    EXPECT_EQ(host.freeText, "QRT");
    EXPECT_TRUE(host.freeSend);
}

TEST(OtherProgramsSession, ServerHeartbeatLowersTheSchemaAndReplayResendsStatus) {
    RecordingOutput out;
    OtherProgramsSession session(WsjtxOn(), out);
    session.Start(0);
    // The server announces 2 as its highest schema, and the session has to write schema 2 from
    // then on.
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxHeartbeat{"Varkona", 2, "", ""}, 2),
                    "127.0.0.1", 1);
    EXPECT_EQ(session.Schema(), 2u);
    // Drops what Start sent, so that the status found below can only be the answer to the replay.
    out.sent.clear();
    session.Receive(UdpChannel::Wsjtx, EncodeWsjtx(WsjtxReplay{"Varkona"}, 2), "127.0.0.1", 1);
    ASSERT_EQ(out.sent.size(), 1u);
    const auto status = DecodeWsjtx(out.sent[0].bytes);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->schema, 2u);
    EXPECT_TRUE(std::holds_alternative<WsjtxStatus>(status->message));
}

TEST(OtherProgramsSession, ASavedContactGoesToEveryEnabledLogger) {
    OtherProgramsSettings s = WsjtxOn();
    s.n1mmEnabled = true;
    s.adifEnabled = true;
    RecordingOutput out;
    OtherProgramsSession session(s, out);
    QsoRecord record(logdate::FromCivil(2026, 12, 18, 4, 5, 6));
    record.start = logdate::FromCivil(2026, 12, 18, 4, 0, 0);
    record.end = logdate::FromCivil(2026, 12, 18, 4, 5, 6);
    record.call = "DL1ABC";
    record.frequency = 14071000;
    record.mode = "BPSK";
    record.rstSent = "599";
    record.rstReceived = "579";
    record.name = "Jürgen";
    record.qth = "Köln";
    session.QsoSaved(record, {"W1AW", "FN31"});
    // The order is fixed: the logged contact and its ADIF text on the WSJT-X channel, then the
    // contact broadcast, then the plain ADIF datagram. The checks below go by index. Start was not
    // called, so a saved contact does not depend on it.
    ASSERT_EQ(out.sent.size(), 4u);
    const auto logged = std::get<WsjtxQsoLogged>(DecodeWsjtx(out.sent[0].bytes)->message);
    EXPECT_EQ(logged.dxCall, "DL1ABC");
    EXPECT_EQ(logged.txFrequencyHz, 14071000u);
    EXPECT_EQ(logged.mode, "PSK31");
    EXPECT_EQ(logged.reportSent, "599");
    EXPECT_EQ(logged.reportReceived, "579");
    EXPECT_EQ(logged.name, "Jürgen");
    EXPECT_EQ(logged.myCall, "W1AW");
    EXPECT_EQ(logged.myGrid, "FN31");
    EXPECT_EQ(logged.timeOn.julianDay, JulianDay(2026, 12, 18));
    // Milliseconds since midnight: 04:00:00 is 14400000, and the end at 04:05:06 is 14706000. The
    // two differ, so swapped times would be noticed.
    EXPECT_EQ(logged.timeOn.msecs, 4 * 3600 * 1000u);
    // 1 is Qt's number for UTC.
    EXPECT_EQ(logged.timeOn.spec, 1);
    EXPECT_EQ(logged.timeOff.julianDay, JulianDay(2026, 12, 18));
    EXPECT_EQ(logged.timeOff.msecs, (4 * 3600 + 5 * 60 + 6) * 1000u);
    const auto adif = std::get<WsjtxLoggedAdif>(DecodeWsjtx(out.sent[1].bytes)->message).adif;
    EXPECT_NE(adif.find("<EOH>"), std::string::npos);
    // One mode, two spellings: BPSK in the log is PSK31 in the WSJT-X message but PSK with submode
    // BPSK31 in ADIF.
    EXPECT_NE(adif.find("<MODE:3>PSK"), std::string::npos);
    EXPECT_NE(adif.find("<SUBMODE:6>BPSK31"), std::string::npos);
    EXPECT_EQ(out.sent[2].channel, UdpChannel::ContactInfo);
    EXPECT_EQ(out.sent[3].channel, UdpChannel::Adif);
}

TEST(OtherProgramsSession, ActivityLinesSayWhatCameBack) {
    ChannelActivity a;
    EXPECT_EQ(DescribeActivity(a, false, 0), "off");
    a.sent = 3;
    EXPECT_EQ(DescribeActivity(a, true, 0), "nothing received yet (0 received, 3 sent)");
    a.received = 2;
    a.lastReceivedMillis = 1000;
    a.peerId = "server 2.6.1";
    a.sendFailures = 1;
    // 6500 - 1000 = 5500 ms, cut to whole seconds: 5. The "not sent" part appears here because a
    // failure was counted; the line above, without one, leaves it out.
    EXPECT_EQ(DescribeActivity(a, true, 6500),
              "last heard 5 s ago from server 2.6.1 (2 received, 3 sent, 1 not sent)");
}

}  // namespace
}  // namespace varkona
