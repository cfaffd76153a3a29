#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/SpotEncoder.h"
#include "report/SpotReporter.h"
#include "report/UdpSender.h"
#include "support/IpfixReader.h"

namespace varkona {
namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

std::vector<std::uint8_t> Ascii(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Cat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

const SpotReceiver kReceiver{"VK0TST", "QF22", "Varkona 1.7", ""};

Spot K1abc(std::uint32_t utc = 1600000060) {
    return Spot{"K1ABC", 14071000, -5, "PSK31", utc};
}

// The byte layout the network's collector reads: templates, receiver record,
// sender record, each set padded to four bytes.
TEST(SpotEncoder, MessageLayoutIsPinned) {
    SpotEncoder encoder(kReceiver, 0x01020304);
    const std::vector<Spot> spots = {K1abc()};
    std::size_t used = 0;
    const auto bytes = encoder.Encode(spots, 1600000000, true, used);
    EXPECT_EQ(used, 1u);
    const auto expected = Cat({
        Hex("000A 00A0 5F5E1000 00000000 01020304"),
        // Options template set: template 0x9992, three fields, the call the scope.
        Hex("0003 0024 9992 0003 0001"
            "8002 FFFF 0000768F  8004 FFFF 0000768F  8008 FFFF 0000768F  0000"),
        // Template set: template 0x9993, six fields, flowStartSeconds (IANA 150) last.
        Hex("0002 0034 9993 0006"
            "8001 FFFF 0000768F  8005 0004 0000768F  8006 0001 0000768F"
            "800A FFFF 0000768F  800B 0001 0000768F  0096 0004"),
        Hex("9992 001C 06"),
        Ascii("VK0TST"),
        Hex("04"),
        Ascii("QF22"),
        Hex("0B"),
        Ascii("Varkona 1.7"),
        Hex("9993 001C 05"),
        Ascii("K1ABC"),
        Hex("00D6B4D8 FB 05"),
        Ascii("PSK31"),
        Hex("01 5F5E103C 0000"),
    });
    EXPECT_EQ(bytes, expected);

    // Without templates, and the sequence counts the two data records sent.
    const auto next = encoder.Encode(spots, 1600000300, false, used);
    EXPECT_EQ(next[0x08], 0);
    EXPECT_EQ(next[0x0B], 2);
    EXPECT_EQ(std::vector<std::uint8_t>(next.begin() + 16, next.begin() + 18), Hex("9992"));
}

TEST(SpotEncoder, AntennaAddsAFourthReceiverField) {
    SpotEncoder encoder({"VK0TST", "QF22", "Varkona 1.7", "dipole"}, 1);
    const auto sets = encoder.TemplateSets();
    EXPECT_EQ(std::vector<std::uint8_t>(sets.begin(), sets.begin() + 10),
              Hex("0003 002C 9992 0004 0001"));
    EXPECT_EQ(std::vector<std::uint8_t>(sets.begin() + 34, sets.begin() + 42),
              Hex("8009 FFFF 0000768F"));
}

// Many stations: each message stays under 1,400 bytes, reads back without a
// malformed set, and together they carry every station once.
TEST(SpotEncoder, LargeBatchesSplitBelowTheDatagramLimit) {
    std::vector<Spot> spots;
    for (int i = 0; i < 300; ++i) {
        spots.push_back({"N" + std::to_string(i) + "LONGCALL/P",
                         14070000u + static_cast<unsigned>(i), i % 40 - 20, "QPSK31", 1600000000});
    }
    SpotEncoder encoder(kReceiver, 7);
    test::IpfixTemplates templates;
    std::size_t sent = 0;
    int messages = 0;
    while (sent < spots.size()) {
        std::size_t used = 0;
        const auto bytes =
            encoder.Encode(std::span(spots).subspan(sent), 1600000000, messages == 0, used);
        ASSERT_GT(used, 0u);
        EXPECT_LT(bytes.size(), SpotEncoder::kMaxDatagram);
        std::string error;
        const auto m = test::ReadIpfix(bytes, templates, error);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->version, 10);
        ASSERT_EQ(m->records.size(), used + 1);
        for (std::size_t i = 0; i < used; ++i) {
            const auto& r = m->records[i + 1];
            EXPECT_EQ(r.strings.at(1), spots[sent + i].call);
            EXPECT_EQ(r.numbers.at(5), spots[sent + i].frequencyHz);
            EXPECT_EQ(r.numbers.at(6), spots[sent + i].snrDb);
            EXPECT_EQ(r.strings.at(10), "QPSK31");
            EXPECT_EQ(r.numbers.at(11), 1);
        }
        sent += used;
        ++messages;
    }
    EXPECT_GT(messages, 5);
}

// The etiquette, step by step on the reporter's own clock.
TEST(SpotReporter, KeepsTheNetworksEtiquette) {
    SpotReporter reporter(kReceiver, 1, 1000.0);
    ASSERT_TRUE(reporter.Ready());
    EXPECT_TRUE(reporter.Heard(K1abc(), 1010.0));
    EXPECT_FALSE(reporter.Heard(K1abc(), 1200.0));  // again within five minutes
    EXPECT_FALSE(reporter.Heard({"VK0TST", 14070500, 0, "PSK31", 1}, 1010.0));  // ourselves
    reporter.SetTransmitting(true);
    EXPECT_FALSE(reporter.Heard({"G4XYZ", 14071500, 0, "PSK31", 1}, 1020.0));
    reporter.SetTransmitting(false);
    EXPECT_TRUE(reporter.Heard({"G4XYZ", 14071500, 0, "PSK31", 1}, 1030.0));

    // Nothing before five minutes from the start, then one datagram.
    EXPECT_TRUE(reporter.Due(1299.0, 1).empty());
    auto due = reporter.Due(1300.0, 1);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(reporter.StationsSent(), 2u);
    // Heard again after five minutes: taken, but it waits for the next slot,
    // which counts from the start (1600), not from when the last one went.
    EXPECT_TRUE(reporter.Heard(K1abc(), 1311.0));
    EXPECT_TRUE(reporter.Due(1599.0, 1).empty());
    EXPECT_EQ(reporter.Due(1600.0, 1).size(), 1u);

    // At exit everything waiting goes at once.
    for (int i = 0; i < 200; ++i) {
        reporter.Heard({"N" + std::to_string(i) + "AAA/QRP", 7040000, 3, "PSK63", 1}, 1700.0);
    }
    due = reporter.Due(1701.0, 1, true);
    EXPECT_GT(due.size(), 1u);
    EXPECT_EQ(reporter.Waiting(), 0u);
    EXPECT_EQ(reporter.StationsSent(), 203u);

    // The templates: in the first three datagrams, then after an hour.
    std::vector<bool> withTemplates;
    SpotReporter r2(kReceiver, 1, 0.0);
    for (int slot = 1; slot <= 16; ++slot) {
        r2.Heard({"K" + std::to_string(slot) + "XX", 14070000, 0, "PSK31", 1}, slot * 300.0 - 1);
        const auto d = r2.Due(slot * 300.0, 1);
        ASSERT_EQ(d.size(), 1u);
        withTemplates.push_back(d[0][17] == 3);  // the first set is the options template
    }
    // Slot 3 (900 s) sent the last ones; an hour later is slot 15 (4500 s).
    std::vector<bool> expected(16, false);
    expected[0] = expected[1] = expected[2] = expected[14] = true;
    EXPECT_EQ(withTemplates, expected);
}

TEST(SpotReporter, SendsNothingWithoutCallOrLocator) {
    SpotReporter noCall({"", "QF22", "Varkona 1.7", ""}, 1, 0.0);
    SpotReporter noGrid({"VK0TST", "", "Varkona 1.7", ""}, 1, 0.0);
    EXPECT_EQ(noCall.Why(), "no call sign");
    EXPECT_EQ(noGrid.Why(), "no locator");
    for (SpotReporter* r : {&noCall, &noGrid}) {
        EXPECT_FALSE(r->Ready());
        EXPECT_FALSE(r->Heard(K1abc(), 1.0));
        EXPECT_TRUE(r->Due(1e6, 1, true).empty());
    }
}

TEST(UdpSender, ParsesDestinations) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {{"127.0.0.1:4739", true, "127.0.0.1", 4739},
                          {"report.example.org:14739", true, "report.example.org", 14739},
                          {"[::1]:4739", true, "::1", 4739},
                          {"::1:4739", false, "", 0},
                          {"host", false, "", 0},
                          {"host:0", false, "", 0},
                          {"host:65536", false, "", 0},
                          {":4739", false, "", 0},
                          {"host:47a9", false, "", 0}};
    for (const Case& c : cases) {
        const auto hp = HostPort::Parse(c.text);
        EXPECT_EQ(hp.has_value(), c.ok) << c.text;
        if (hp) {
            EXPECT_EQ(hp->host, c.host);
            EXPECT_EQ(hp->port, c.port);
        }
    }
}

// Datagrams reach a loopback socket from one source port.
TEST(UdpSender, SendsFromOneSourcePort) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    {
        UdpSender sender({"127.0.0.1", ntohs(a.sin_port)});
        sender.Send({1, 2, 3});
        sender.Send({4, 5});
        EXPECT_TRUE(sender.Flush(2000));
        EXPECT_EQ(sender.Sent(), 2u);
    }
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
        std::uint8_t buf[16];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ASSERT_GT(recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen),
                  0);
        ports.push_back(ntohs(from.sin_port));
    }
    EXPECT_EQ(ports[0], ports[1]);
    close(fd);
}

}  // namespace
}  // namespace varkona
