/*
 * Checks the WSJT-X datagram format byte by byte and by round trip. Some messages are compared
 * with hex written by hand, which catches a mistake that writer and reader share; others are
 * encoded, decoded and compared with what went in. Damaged, shortened and lengthened datagrams
 * then fix the line between those refused with an error and those still read, with defaults for
 * what is absent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "otherprograms/WsjtxMessages.h"

namespace varkona {
namespace {

// Spaces only group the digits for the reader. They are dropped first, then each pair of digits
// becomes a byte; a single digit left at the end is ignored.
std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (const char c : text) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

TEST(WsjtxMessages, HeartbeatBytesFollowTheQtStreamLayout) {
    // Numbers are big-endian: magic number, schema 3, type 0. Each string is a four-byte length
    // and its bytes, so the id "V" is 00000001 56 and the empty last string is just a zero length.
    const auto bytes = EncodeWsjtx(WsjtxHeartbeat{"V", 3, "1.7", ""});
    EXPECT_EQ(bytes, Hex("adbccbda 00000003 00000000 00000001 56"
                         "00000003 00000003 312e37 00000000"));
}

TEST(WsjtxMessages, DecodeBytesCarryTimeSnrDoubleAndText) {
    WsjtxDecode d;
    d.id = "V";
    d.time = QtTime{45296789};  // 12:34:56.789
    d.snr = -7;
    d.deltaTime = -0.5;
    d.deltaFrequency = 1010;
    d.mode = "PSK31";
    d.message = "CQ K1ABC";
    d.offAir = true;
    // The time 45296789 is 02b32c95, -7 is fffffff9 in two's complement, -0.5 is an eight-byte
    // IEEE double and 1010 is 3f2. The 01 before the time is a flag left at its default.
    EXPECT_EQ(EncodeWsjtx(d, 2), Hex("adbccbda 00000002 00000002 00000001 56"
                                     "01 02b32c95 fffffff9 bfe0000000000000 000003f2"
                                     "00000005 50534b3331 00000008 4351204b31414243 00 01"));
}

TEST(WsjtxMessages, DateTimeAndColourLayouts) {
    // A date and time is an eight-byte Julian day (253d8c is 2440588), four bytes of milliseconds
    // and 01 for UTC. Colour parts are 16 bits wide and repeat the 8-bit value, so 80 becomes
    // 8080. A colour that is not set starts with 00 but still carries alpha ffff.
    QtStreamWriter w;
    w.DateTime(QtDateTimeUtc(0));  // 1970-01-01 00:00 UTC: Julian day 2440588
    w.Color(QtColor::Rgb(0xff, 0x80, 0x00));
    w.Color(QtColor{});
    EXPECT_EQ(w.Bytes(), Hex("0000000000253d8c 00000000 01"
                             "01 ffff ffff 8080 0000 0000"
                             "00 ffff 0000 0000 0000 0000"));
    EXPECT_EQ(JulianDay(1970, 1, 1), 2440588);
    EXPECT_EQ(JulianDay(2000, 1, 1), 2451545);
    // The 365 whole days go into the day number, leaving 3723004 ms, which is 01:02:03.004. LL is
    // needed because the product does not fit in 32 bits.
    EXPECT_EQ(QtDateTimeUtc(86400000LL * 365 + 3723004).msecs, 3723004u);
}

TEST(WsjtxMessages, EveryMessageReadsBackAsWritten) {
    WsjtxStatus status;
    status.id = "Varkona";
    status.dialHz = 14070000;
    status.mode = "PSK31";
    status.dxCall = "K1ABC";
    status.transmitting = true;
    status.rxDf = 1000;
    status.txDf = 1500;
    status.deCall = "W1AW";
    status.deGrid = "FN31";
    WsjtxQsoLogged logged;
    logged.id = "Varkona";
    logged.timeOff = QtDateTimeUtc(1800000000000);
    logged.timeOn = QtDateTimeUtc(1799999900000);
    logged.dxCall = "DL1ÄÖ";
    logged.txFrequencyHz = 14071000;
    logged.mode = "PSK31";
    logged.name = "Jürgen";
    WsjtxHighlightCallsign highlight{"Varkona", "K1ABC", QtColor::Rgb(1, 2, 3), QtColor{}, true};
    // Clear is listed with and without its optional number, because absence must survive the trip
    // as well.
    const std::vector<WsjtxMessage> all = {
        WsjtxHeartbeat{"Varkona", 3, "1.7", "r1"},
        status,
        WsjtxDecode{"Varkona", true, QtTime{1}, -3, 0.0, 999, "PSK63", "W1AW K1ABC", false, false},
        WsjtxClear{"Varkona", std::nullopt},
        WsjtxClear{"Varkona", 2},
        WsjtxReply{"Varkona", QtTime{5}, 3, 0.0, 1234, "PSK31", "CQ K1ABC", false, 0x02},
        logged,
        WsjtxClose{"Varkona"},
        WsjtxReplay{"Varkona"},
        WsjtxHaltTx{"Varkona", true},
        WsjtxFreeText{"Varkona", "hello", true},
        WsjtxLocation{"Varkona", "JO62qm"},
        WsjtxLoggedAdif{"Varkona", "<call:5>K1ABC<eor>"},
        highlight,
    };
    for (const WsjtxMessage& m : all) {
        // Names the message type by number in a failure, as the loop gives no other hint which
        // entry broke.
        SCOPED_TRACE(static_cast<int>(WsjtxTypeOf(m)));
        std::string error;
        const auto back = DecodeWsjtx(EncodeWsjtx(m), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->message, m);
        EXPECT_EQ(back->schema, 3u);
    }
}

TEST(WsjtxMessages, BadOrShortDatagramsAreRefused) {
    const auto reply =
        EncodeWsjtx(WsjtxReply{"V", QtTime{5}, 3, 0.0, 1234, "PSK31", "CQ K1ABC", false, 0});
    std::vector<std::uint8_t> wrongMagic = reply;
    wrongMagic[0] = 0;
    std::vector<std::uint8_t> schema9 = reply;
    // The schema fills bytes 4 to 7, high byte first, so this turns 3 into 9.
    schema9[7] = 9;
    // The id claims more bytes than follow.
    const auto longId = Hex("adbccbda 00000003 00000004 7fffffff 56");
    // The bare header is 12 bytes: magic number, schema and type, four each. The cut of 6 bytes
    // takes the two one-byte fields at the end and four letters of "CQ K1ABC". The id length
    // 7fffffff has to be checked against the bytes left before it is used.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", wrongMagic},
        {"schema 9", schema9},
        {"header only", std::vector<std::uint8_t>(reply.begin(), reply.begin() + 12)},
        {"id too long", longId},
        // Cut inside the message text: a reply needs it whole.
        {"cut reply", std::vector<std::uint8_t>(reply.begin(), reply.end() - 6)},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(DecodeWsjtx(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(WsjtxMessages, TrailingFieldsMayBeMissingAndExtraBytesAreIgnored) {
    // A reply without its last two fields (an older server), a halt without its flag.
    auto reply =
        EncodeWsjtx(WsjtxReply{"V", QtTime{5}, 3, 0.0, 1234, "PSK31", "CQ K1ABC", true, 4});
    // The last two fields take one byte each. They were written as true and 4, so a modifiers
    // value of 0 shows that the default was used.
    reply.resize(reply.size() - 2);
    const auto shortReply = DecodeWsjtx(reply);
    ASSERT_TRUE(shortReply);
    EXPECT_EQ(std::get<WsjtxReply>(shortReply->message).message, "CQ K1ABC");
    EXPECT_EQ(std::get<WsjtxReply>(shortReply->message).modifiers, 0);

    auto halt = EncodeWsjtx(WsjtxHaltTx{"V", true});
    // The flag was written as true, so reading false proves it came from the default.
    halt.pop_back();
    ASSERT_TRUE(DecodeWsjtx(halt));
    EXPECT_FALSE(std::get<WsjtxHaltTx>(DecodeWsjtx(halt)->message).autoTxOnly);

    auto location = EncodeWsjtx(WsjtxLocation{"V", "FN42"});
    // Bytes after the last known field are skipped, so a sender may append fields without its
    // message being refused.
    location.insert(location.end(), {1, 2, 3});
    ASSERT_TRUE(DecodeWsjtx(location));
    EXPECT_EQ(std::get<WsjtxLocation>(DecodeWsjtx(location)->message).location, "FN42");

    // A schema 2 heartbeat ends after the id.
    const auto old = DecodeWsjtx(Hex("adbccbda 00000002 00000000 00000001 56"));
    ASSERT_TRUE(old);
    // There is no such field in this datagram; the value agrees with the schema 2 in the header.
    EXPECT_EQ(std::get<WsjtxHeartbeat>(old->message).maxSchema, 2u);

    // A type added later is known by its number.
    const auto later = DecodeWsjtx(Hex("adbccbda 00000003 00000063 00000001 56 0102"));
    ASSERT_TRUE(later);
    // An unknown type still decodes, and its number, 0x63 or 99, is kept so that it can be told
    // from a damaged datagram.
    EXPECT_EQ(std::get<WsjtxOther>(later->message).type, 0x63u);
}

}  // namespace
}  // namespace varkona
