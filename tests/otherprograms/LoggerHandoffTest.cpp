/*
 * Takes one sample contact through the forms in which it is handed to other loggers: ADIF text
 * imported into a fresh log, an XML broadcast read by Qt's parser, and real UDP datagrams caught
 * on loopback sockets. The contact holds accented letters and markup characters, so a fault in
 * encoding or escaping shows up as a changed field. The XML test is compiled only when the build
 * has Qt's XML reader. A separate table covers the reading of host and port text.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "logbook/LogBrowser.h"
#include "logbook/LogDate.h"
#include "logbook/LogExchange.h"
#include "otherprograms/LoggerHandoff.h"
#include "otherprograms/net/UdpLink.h"
#include "support/TempDir.h"

#ifdef VARKONA_HAVE_QT_XML
#include <QXmlStreamReader>
#endif

namespace varkona {
namespace {

// The start, 04:00:00, differs from the 04:05:06 given to the constructor, so a test can tell
// which of the two a format used. Letters such as ü take two bytes in UTF-8, which matters where a
// field carries its length.
QsoRecord Contact() {
    QsoRecord record(logdate::FromCivil(2026, 12, 18, 4, 5, 6));
    record.start = logdate::FromCivil(2026, 12, 18, 4, 0, 0);
    record.end = record.start;
    record.call = "OH2ABC";
    record.frequency = 14071010;
    record.frequency2 = record.frequency;
    record.mode = "BPSK";
    record.rstSent = "599";
    record.rstReceived = "579";
    record.name = "Jürgen & Åsa <\"x\">";
    record.qth = "Köln";
    record.notes = "73 ☺";
    return record;
}

// A UDP socket on a free loopback port, as a logger would listen.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and the kernel picks a free one in bind. Only after that can
        // getsockname tell which port it was.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Receive gives up after two seconds, so a datagram that never comes fails the test
        // instead of hanging it.
        timeval tv{2, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Listener() { close(fd_); }
    std::uint16_t Port() const { return port_; }
    // Returns one datagram, or an empty string on a timeout or error. The buffer is larger than
    // the biggest UDP payload over IPv4, 65507 bytes, so nothing is cut off.
    std::string Receive() {
        char buf[65536];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(LoggerHandoff, TheAdifDatagramImportsWithEveryFieldIntact) {
    const QsoRecord sent = Contact();
    const std::string adif = AdifDatagram(sent, {"W1AW", "FN31pr"});
    // The number in an ADIF tag is the length of its value: 4 for W1AW, 6 for FN31pr.
    EXPECT_NE(adif.find("<STATION_CALLSIGN:4>W1AW"), std::string::npos);
    EXPECT_NE(adif.find("<MY_GRIDSQUARE:6>FN31pr"), std::string::npos);

    test::TempDir dir;
    test::WriteFile(dir / "one.adi", adif);
    // The directory is new, so the one contact found in the log afterwards can only have come from
    // the datagram.
    const MergeSummary s = ImportAdif(dir / "Varkona.log", dir / "one.adi");
    ASSERT_EQ(s.result, 0) << s.error;
    ASSERT_EQ(s.added, 1u);
    const auto rows = SearchLog(dir / "Varkona.log", "/");
    // Stops the test here if the count is wrong, since rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    const QsoRecord& got = rows[0];
    EXPECT_EQ(got.call, sent.call);
    EXPECT_EQ(got.frequency, sent.frequency);
    EXPECT_EQ(got.mode, sent.mode);
    EXPECT_EQ(got.rstSent, sent.rstSent);
    EXPECT_EQ(got.rstReceived, sent.rstReceived);
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.qth, sent.qth);
    EXPECT_EQ(got.notes, sent.notes);
    EXPECT_EQ(logdate::ToSeconds(got.start), logdate::ToSeconds(sent.start));
}

#ifdef VARKONA_HAVE_QT_XML
TEST(LoggerHandoff, TheContactBroadcastIsWellFormedXmlWithTheFields) {
    const QsoRecord sent = Contact();
    const std::string xml = ContactInfoXml(sent, {"W1AW", "FN31"}, ContactKey(sent));
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::map<QString, QString> fields;
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name().toString(), "contactinfo");
    // readElementText leaves the reader at the end of the element, ready for the next sibling. The
    // loop ends at the closing contactinfo tag but also on a parse error, so hasError has to be
    // asked afterwards.
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        fields[name] = reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(fields["call"], "OH2ABC");
    EXPECT_EQ(fields["name"], QString::fromUtf8("Jürgen & Åsa <\"x\">"));
    EXPECT_EQ(fields["qth"], QString::fromUtf8("Köln"));
    EXPECT_EQ(fields["comment"], QString::fromUtf8("73 ☺"));
    // 14071010 Hz / 10 = 1407101. The odd 10 Hz in the contact shows that the last digit survives.
    EXPECT_EQ(fields["rxfreq"], "1407101");  // tens of hertz
    EXPECT_EQ(fields["band"], "14");
    EXPECT_EQ(fields["mode"], "PSK31");
    EXPECT_EQ(fields["snt"], "599");
    EXPECT_EQ(fields["rcv"], "579");
    EXPECT_EQ(fields["mycall"], "W1AW");
    // The contact's start, not the 04:05:06 it was constructed with.
    EXPECT_EQ(fields["timestamp"], "2026-12-18 04:00:00");
    EXPECT_EQ(fields["ID"].size(), 32);
    // The key is computed a second time here, so it has to come out the same for the same contact.
    EXPECT_EQ(fields["ID"].toStdString(), ContactKey(sent));
}
#endif

TEST(LoggerHandoff, TheLinkSendsEachHandOffToItsOwnPort) {
    // The listeners come first because their ports are known only once they are bound, and the
    // settings need them before the link is built.
    Listener n1mm, adif, wsjtx;
    OtherProgramsSettings s;
    s.wsjtxEnabled = true;
    s.wsjtx.port = wsjtx.Port();
    s.n1mmEnabled = true;
    s.n1mm.port = n1mm.Port();
    s.adifEnabled = true;
    s.adif.port = adif.Port();
    UdpLink link(s);
    EXPECT_EQ(link.Problem(), "");
    OtherProgramsSession session(s, link);
    session.QsoSaved(Contact(), {"W1AW", "FN31"});
    // The kernel has queued the datagrams on the bound sockets, so they can be read after the call
    // without a second thread.
    EXPECT_NE(n1mm.Receive().find("<call>OH2ABC</call>"), std::string::npos);
    EXPECT_NE(adif.Receive().find("<CALL:6>OH2ABC"), std::string::npos);
    const std::string logged = wsjtx.Receive();
    ASSERT_TRUE(DecodeWsjtx({reinterpret_cast<const std::uint8_t*>(logged.data()), logged.size()}));
    EXPECT_EQ(session.Activity(UdpChannel::ContactInfo).sent, 1u);
    // Nobody listening loses nothing here: the send still succeeds.
    OtherProgramsSettings none = s;
    none.n1mm.port = 9;  // discard port: nothing listens on loopback
    UdpLink quiet(none);
    OtherProgramsSession again(none, quiet);
    again.QsoSaved(Contact(), {"W1AW", ""});
    EXPECT_EQ(again.Activity(UdpChannel::ContactInfo).sendFailures, 0u);
}

TEST(UdpTarget, HostAndPortAreRead) {
    const struct {
        const char* text;
        const char* host;
        int port;  // 0: refused
    } cases[] = {
        {"127.0.0.1:2237", "127.0.0.1", 2237},
        {"localhost", "localhost", 2237},
        {":5000", "127.0.0.1", 5000},
        {"[::1]:2238", "::1", 2238},
        {"::1", "::1", 2237},
        {"host:0", "", 0},
        {"host:65536", "", 0},
        {"host:12x", "", 0},
        {"", "", 0},
        {"a b:1", "", 0},
    };
    // Port 0 can stand for a refusal because it is itself refused as a target. 2237 is the default
    // passed in, used when the text names no port. An IPv6 address needs brackets to carry a port:
    // "::1" is taken whole as the host, while "[::1]:2238" is split. 65536 is one more than 16
    // bits hold.
    for (const auto& c : cases) {
        std::string error;
        const auto t = ParseUdpTarget(c.text, 2237, &error);
        if (c.port == 0) {
            EXPECT_FALSE(t) << c.text;
            EXPECT_FALSE(error.empty()) << c.text;
        } else {
            ASSERT_TRUE(t) << c.text << ": " << error;
            EXPECT_EQ(t->host, c.host);
            EXPECT_EQ(t->port, c.port);
        }
    }
}

}  // namespace
}  // namespace varkona
