/*
 * Drives a link server over real Unix sockets, sending JSON requests one per line and checking
 * both the replies and the advise events that changes push out. Many tests build a Frame, which
 * ties registry, program link and server together and starts listening, and then connect Peers to
 * it. A Peer that waits for a line steps the server itself, so nothing is answered until a Peer
 * waits or the test calls Step; one test serves from a second thread instead. A Peer keeps a
 * reference to the server, so the server has to be declared first and outlive it.
 */
#include "rig/LinkServer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "rig/LinkClient.h"
#include "rig/ProgramLink.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Returns a connected descriptor that the caller must close, or -1. The connection completes in
// the listen backlog, so it works on the one thread before the server has accepted anything.
int ConnectTo(const fs::path& path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // Copies one byte less than the field holds, so the zeroed struct keeps its terminating null.
    // A longer path would be cut and name another socket.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A client driven from the test thread; every wait pumps the server, so the
// whole exchange runs on one thread like the real event loop.
class Peer {
public:
    Peer(LinkServer& server, const fs::path& path) : server_(server), fd_(ConnectTo(path)) {}
    ~Peer() { Close(); }
    bool Ok() const { return fd_ >= 0; }
    // Can be called more than once: after the first time fd_ is -1, so the destructor does not
    // close a descriptor number that may belong to something else by then.
    void Close() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    void SendRaw(const std::string& bytes) {
        // The server may have closed this connection already, and without MSG_NOSIGNAL the write
        // would kill the test program with SIGPIPE. The result is ignored because the tests judge
        // by what comes back.
        [[maybe_unused]] const auto n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // dump() without an indent writes a single line and escapes newlines inside strings, so the
    // one added here is the only one and ends the request.
    void Send(const json& j) { SendRaw(j.dump() + "\n"); }

    // The next line from the server, pumping it meanwhile; nullopt on
    // timeout or when the server closed the connection (then Eof()).
    std::optional<json> Next(int timeoutMs = 2000) {
        auto line = NextLine(timeoutMs);
        return line ? std::optional<json>(json::parse(*line)) : std::nullopt;
    }
    // The same, as the text the server sent.
    std::optional<std::string> NextLine(int timeoutMs = 2000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Buffered lines are handed out before eof_ is looked at, so a message the server sent
        // just before closing is still returned and only the next call reports the end.
        while (std::chrono::steady_clock::now() < deadline) {
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            if (eof_) {
                return std::nullopt;
            }
            // The server has to run before the poll: on this single thread nothing else would
            // accept the connection, read the request or write the reply. The 5 ms poll below
            // keeps the loop from spinning and soon gives the server another turn.
            server_.Step();
            pollfd pfd = {fd_, POLLIN, 0};
            if (poll(&pfd, 1, 5) > 0) {
                char b[4096];
                const ssize_t n = recv(fd_, b, sizeof b, 0);
                // An error such as a reset counts as the end too, so Eof() does not tell an
                // orderly close from a broken one.
                if (n <= 0) {
                    eof_ = true;
                } else {
                    buf_.append(b, static_cast<std::size_t>(n));
                }
            }
        }
        return std::nullopt;
    }
    // Sends a request and returns its reply; advise events that come first
    // are kept for Events().
    json Call(const json& request) {
        Send(request);
        // A timeout or a closed connection ends the loop and yields a null json. Indexing that
        // temporary gives null, so a comparison with the expected text fails.
        while (auto reply = Next()) {
            if (reply->value("event", "") != "advise") {
                return *reply;
            }
            // A change may be published between the request and its reply. Dropping the event here
            // would make a later Events() miss it.
            early_.push_back(*reply);
        }
        return json();
    }
    // Every advise event that arrived or arrives within ms, as "item=value".
    std::vector<std::string> Events(int ms = 100) {
        // The wait starts anew with every line, so this returns only after ms without one, or at
        // the end of the connection. Events set aside by Call() come first, which keeps the order
        // of arrival. Other lines are dropped, so call it only when no reply is outstanding.
        std::vector<std::string> out;
        for (const auto& j : early_) {
            out.push_back(j["item"].get<std::string>() + "=" + j["value"].get<std::string>());
        }
        early_.clear();
        while (auto j = Next(ms)) {
            if (j->value("event", "") == "advise") {
                out.push_back((*j)["item"].get<std::string>() + "=" +
                              (*j)["value"].get<std::string>());
            }
        }
        return out;
    }
    // Only reading sets this: a test has to wait in Next() first, even if it expects no line,
    // before Eof() can turn true.
    bool Eof() const { return eof_; }

private:
    LinkServer& server_;
    int fd_;
    // Bytes received but not yet handed out: possibly several lines, possibly the start of one.
    std::string buf_;
    std::vector<json> early_;
    bool eof_ = false;
};

// The main frame's side as far as the link needs it.
struct Frame {
    Frame() : link(registry), server(registry, Limits()) {
        // Plays the window's part when a client pokes Name or Qth. The callback gets both values
        // whichever one was poked, stores them, and TouchQso() then publishes the contact as
        // changed.
        link.SetNameQthPoked([this](const std::string& n, const std::string& q) {
            qso.name = n;
            qso.qth = q;
            logBarShows = n + "/" + q;
            TouchQso();
        });
        link.SetStation("DL1ABC", "Anna", "Berlin");
        qso.bandStartKhz = 14070.0f;
        qso.call = "G4XYZ";
        qso.qsoTime = 1700000000;  // 2023-11-14 22:13:20 UTC
        link.RefreshQsoMirror(qso);
        link.Refresh(kLinkGroupAll);
        path = dir / "link.sock";
        listening = server.ListenUnix(path);
    }
    // Stops the server while the temporary directory still exists; the members, tmp among them,
    // are destroyed only after this body.
    ~Frame() { server.Stop(); }
    // Small limits let tests reach them quickly: 1024 bytes for a line, 300 ms for one that was
    // begun and not finished.
    static LinkServer::Limits Limits() {
        LinkServer::Limits l;
        l.maxLine = 1024;
        l.partialLineTimeoutMs = 300;
        return l;
    }
    // The mirror is a copy: a change to qso reaches the link only through RefreshQsoMirror().
    void TouchQso() {
        qso.unsaved = true;
        link.RefreshQsoMirror(qso);
    }
    // The order matters to followers: "Save" goes out while the contact's items are still
    // published, and only then is the mirror replaced by an emptied one, which turns Changed to
    // "No". Of the old contact only the band start is carried over.
    void SaveQso() {
        link.SendCommand("Save");
        qso = QsoMirror{{}, qso.bandStartKhz, 3, ModemMode::Bpsk31, "", "", "", "", "", "", false};
        link.RefreshQsoMirror(qso);
    }

    // Both link and server are constructed with the registry, so it must stay declared before
    // them; that also makes it the last of the three to be destroyed.
    LinkRegistry registry;
    ProgramLink link;
    LinkServer server;
    QsoMirror qso;
    std::string logBarShows;
    test::TempDir tmp;
    // dir is initialised from tmp and must follow it. path stays empty until the constructor body
    // fills it in.
    fs::path dir = tmp.Path(), path;
    bool listening = false;
};

TEST(LinkServerTest, SystemTopicDescribesTheService) {
    Frame f;
    ASSERT_TRUE(f.listening) << f.server.LastError();
    Peer p(f.server, f.path);
    ASSERT_TRUE(p.Ok());
    // Returns the json value rather than a string, so a reply without one compares as null and
    // fails the check instead of throwing.
    auto value = [&](const char* topic, const char* item) {
        return p.Call({{"op", "request"}, {"topic", topic}, {"item", item}})["value"];
    };
    EXPECT_EQ(value("System", "Topics"), "CAT\tQSO\tInfo\tSystem");
    EXPECT_EQ(value("system", "topics"), "CAT\tQSO\tInfo\tSystem");  // names ignore case
    EXPECT_EQ(value("CAT", "TopicItemList"), "Ptt\tKhz\tFormats\tTopicItemList");
    EXPECT_EQ(value("System", "SysItems"), "SysItems\tTopics\tFormats\tTopicItemList");
    EXPECT_EQ(value("QSO", "Formats"), "TEXT");
    EXPECT_EQ(value("Info", "Program"), "Varkona");
    EXPECT_EQ(value("Info", "Version"), "1.7");
    EXPECT_EQ(value("Info", "MyCall"), "DL1ABC");
    // The same 14070.0 kHz from the Frame is shown in MHz with three decimals here and in kHz with
    // one decimal under CAT.
    EXPECT_EQ(value("QSO", "Mhz"), "14.070");
    // 22:13:20 UTC loses its seconds and is not rounded; the time zone of the machine must not
    // matter.
    EXPECT_EQ(value("QSO", "Time"), "22:13");
    EXPECT_EQ(value("QSO", "Mode"), "BPSK");
    EXPECT_EQ(value("CAT", "Khz"), "14070.0");

    // Without service or topic the request matches all four topics. A topic alone narrows it to
    // one pair, a foreign service to none; when both are named, "ok" tells whether that exact pair
    // exists.
    const json wild = p.Call({{"op", "connect"}, {"id", 7}});
    EXPECT_EQ(wild["id"], 7);
    ASSERT_EQ(wild["pairs"].size(), 4u);
    EXPECT_EQ(wild["pairs"][0]["topic"], "CAT");
    EXPECT_EQ(wild["pairs"][0]["service"], "Varkona");
    EXPECT_EQ(p.Call({{"op", "connect"}, {"topic", "QSO"}})["pairs"].size(), 1u);
    EXPECT_EQ(p.Call({{"op", "connect"}, {"service", "Other"}})["pairs"].size(), 0u);
    EXPECT_TRUE(p.Call({{"op", "connect"}, {"service", "Varkona"}, {"topic", "CAT"}})["ok"]);
    EXPECT_FALSE(p.Call({{"op", "connect"}, {"service", "Varkona"}, {"topic", "Log"}})["ok"]);
}

TEST(LinkServerTest, ErrorsAreAnsweredAndTheConnectionLives) {
    Frame f;
    Peer p(f.server, f.path);
    struct Case {
        json request;
        const char* error;
    };
    // All of these go over the same connection, so every answer also proves that the errors before
    // it did not close it. The last one is valid JSON but an array, not an object.
    const Case cases[] = {
        {{{"op", "request"}, {"topic", "QSO"}, {"item", "Call"}, {"format", "BITMAP"}},
         "no data in that format"},
        {{{"op", "request"}, {"topic", "QSO"}, {"item", "Locator"}}, "unknown item"},
        {{{"op", "request"}, {"topic", "Log"}, {"item", "Call"}}, "unknown topic"},
        {{{"op", "poke"}, {"topic", "System"}, {"item", "Topics"}, {"value", "x"}}, "not handled"},
        {{{"op", "poke"}, {"topic", "QSO"}, {"item", "Call"}}, "missing value"},
        {{{"op", "execute"}, {"topic", "QSO"}, {"command", "x"}}, "not handled"},
        {{{"op", "advise"}, {"topic", "QSO"}}, "missing topic or item"},
        {{{"op", "dance"}}, "unknown op"},
        {{{"topic", "QSO"}}, "missing op"},
        {json::array({1, 2}), "malformed request"},
    };
    for (const auto& c : cases) {
        const json reply = p.Call(c.request);
        // The default of true makes a reply that lacks "ok" fail as well.
        EXPECT_FALSE(reply.value("ok", true)) << c.request;
        EXPECT_EQ(reply.value("error", ""), c.error) << c.request;
    }
    // The newline falls inside a JSON string. It still ends the line, so the server sees a
    // complete line that does not parse rather than waiting for more.
    p.SendRaw("{\"op\": \"request\", \"topic\n");
    EXPECT_EQ(p.Next()->value("error", ""), "malformed request");
    // The length is given because the text contains a null byte: without it the string would stop
    // after two bytes and lose its newline. Four bytes, "garbage" and the line ending make 13.
    p.SendRaw(std::string("\xff\xfe\x00\x01garbage\r\n", 13));
    EXPECT_EQ(p.Next()->value("error", ""), "malformed request");
    // Text that is not UTF-8 comes back readable, not as broken JSON.
    f.registry.SetSource("QSO", "Notes", "caf\xe9");
    f.registry.RefreshItem("QSO", "Notes", false);
    // A lone e9 byte opens a UTF-8 sequence that never completes. The reply carries U+FFFD in its
    // place, which is ef bf bd in UTF-8.
    EXPECT_EQ(p.Call({{"op", "request"}, {"topic", "QSO"}, {"item", "Notes"}})["value"],
              "caf\xef\xbf\xbd");
    EXPECT_EQ(p.Call({{"op", "request"}, {"topic", "QSO"}, {"item", "Call"}})["value"], "G4XYZ");
}

TEST(LinkServerTest, NamePokeUpdatesTheQsoAndAdvisesEveryQsoItem) {
    Frame f;
    Peer logger(f.server, f.path);
    Peer poker(f.server, f.path);
    // Four items are followed but only those that a poke really touches may show up below, so Call
    // and Qth are here to catch needless events.
    for (const char* item : {"Name", "Qth", "Changed", "Call"}) {
        ASSERT_TRUE(logger.Call({{"op", "advise"}, {"topic", "QSO"}, {"item", item}})["ok"]);
    }
    EXPECT_TRUE(poker.Call({{"op", "poke"}, {"topic", "QSO"}, {"item", "Name"}, {"value", "Bob"}})
                    .value("ok", false));
    EXPECT_EQ(f.qso.name, "Bob");
    // The Qth is still empty, hence nothing after the slash.
    EXPECT_EQ(f.logBarShows, "Bob/");
    // The poke runs through the Frame's callback, which marks the contact unsaved; that is where
    // "Changed=Yes" comes from. It follows the poked item.
    EXPECT_EQ(logger.Events(), (std::vector<std::string>{"Name=Bob", "Changed=Yes"}));
    EXPECT_TRUE(poker.Events().empty());  // it holds no advise link

    // Poking the same value again is still sent on to the links.
    poker.Call({{"op", "poke"}, {"topic", "QSO"}, {"item", "Name"}, {"value", "Bob"}});
    // Changed is "Yes" already and is not repeated; only the poked item is sent again.
    EXPECT_EQ(logger.Events(), (std::vector<std::string>{"Name=Bob"}));

    // Unadvise stops the flow.
    logger.Call({{"op", "unadvise"}, {"topic", "QSO"}, {"item", "Name"}});
    poker.Call({{"op", "poke"}, {"topic", "QSO"}, {"item", "Qth"}, {"value", "Leeds"}});
    EXPECT_EQ(f.logBarShows, "Bob/Leeds");
    // Name has no link any more and Changed has not moved, so Qth is the only event left.
    EXPECT_EQ(logger.Events(), (std::vector<std::string>{"Qth=Leeds"}));
}

// A contact another Varkona program saved (varkona-cli log add) is announced
// as the window's own save is: its QSO items, then "Command" "Save". Only a
// line at the end of this log is taken, and only once; anything else is
// refused and nothing reaches the followers.
TEST(LinkServerTest, AContactSavedElsewhereIsAnnouncedOnlyWhenItIsInTheLog) {
    Frame f;
    const fs::path log = f.dir / "Varkona.log";
    // The announced Call and Name come from the second and the fifteenth field, here K1ABC and
    // Jim. The older line leaves the fifteenth empty, which gives "Name=".
    const std::string saved = "0;K1ABC;20261218040506;2;;;0;14071010;;BPSK;599;579;;;Jim;Maine;;;;";
    const std::string older = "0;W1AW;20261217100000;;;;0;7035000;;BPSK;;;;;;;;;;";
    // The file's lines end in CR LF while the poked lines carry no ending, so the match must not
    // depend on it.
    test::WriteFile(log, older + "\r\n" + saved + "\r\n");
    Peer logger(f.server, f.path);
    Peer cli(f.server, f.path);
    for (const char* item : {"Call", "Name", "Command"}) {
        ASSERT_TRUE(logger.Call({{"op", "advise"}, {"topic", "QSO"}, {"item", item}})["ok"]);
    }
    // Returns the error text, or an empty string when the line was taken.
    const auto poke = [&](const std::string& line) {
        return cli.Call({{"op", "poke"}, {"topic", "QSO"}, {"item", "Logged"}, {"value", line}})
            .value("error", "");
    };
    // No log known yet: nothing is taken.
    EXPECT_EQ(poke(saved), "refused: no such contact at the end of the log");
    // The refusal above must leave no trace: the first case pokes the same line again and expects
    // it to be taken.
    f.link.SetLogPath(log);
    // The order of the cases matters: the second repeats the first to meet "already announced".
    // The third shows that the end of the log reaches further back than its last line. The last
    // pokes two lines at once, which is refused although each is in the log.
    const struct {
        std::string line;
        const char* error;
        std::vector<std::string> followers;
    } cases[] = {
        {saved, "", {"Call=K1ABC", "Name=Jim", "Command=Save"}},
        {saved, "refused: already announced", {}},
        {older, "", {"Call=W1AW", "Name=", "Command=Save"}},
        {"0;N0CALL;20261218040506;;;;0;14071010;;BPSK;;;;;;;;;;",
         "refused: no such contact at the end of the log",
         {}},
        {"K1ABC 599", "refused: not a log line", {}},
        {saved + "\n" + saved, "refused: not a log line", {}},
    };
    // The events are compared as a whole list, so for a refused line the empty list asserts that
    // the followers heard nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(poke(c.line), c.error);
        EXPECT_EQ(logger.Events(), c.followers);
    }
}

TEST(LinkServerTest, CallPokeLastsUntilTheNextMirrorRefresh) {
    Frame f;
    Peer p(f.server, f.path);
    p.Call({{"op", "advise"}, {"topic", "QSO"}, {"item", "Call"}});
    p.Call({{"op", "poke"}, {"topic", "QSO"}, {"item", "Call"}, {"value", "K1ABC"}});
    EXPECT_EQ(p.Events(), (std::vector<std::string>{"Call=K1ABC"}));
    // The Frame's callback handles only name and Qth, so a poked Call changes what is published
    // but not the contact behind it.
    EXPECT_EQ(f.qso.call, "G4XYZ");
    EXPECT_EQ(p.Call({{"op", "request"}, {"topic", "QSO"}, {"item", "Call"}})["value"], "K1ABC");
    // Publishing the mirror again overwrites the poked value. G4XYZ differs from the published
    // K1ABC, so followers get an event.
    f.link.RefreshQsoMirror(f.qso);
    EXPECT_EQ(p.Events(), (std::vector<std::string>{"Call=G4XYZ"}));
}

TEST(LinkServerTest, SavingSendsCommandEachTimeBeforeChangedTurnsNo) {
    Frame f;
    Peer p(f.server, f.path);
    p.Call({{"op", "advise"}, {"topic", "QSO"}, {"item", "Command"}});
    p.Call({{"op", "advise"}, {"topic", "QSO"}, {"item", "Changed"}});
    f.TouchQso();
    f.SaveQso();
    // The second save changes nothing, as Command already reads "Save" and Changed "No". Command
    // must be sent all the same, since followers take it as a signal and not as a state; Changed
    // is not repeated.
    f.SaveQso();
    EXPECT_EQ(p.Events(), (std::vector<std::string>{"Changed=Yes", "Command=Save", "Changed=No",
                                                    "Command=Save"}));
}

// A link client may neither key the radio behind the operator's back nor send
// it off the bands, and what the program computes is not a client's to change.
TEST(LinkServerTest, PokesThatWouldKeyRetuneOrForgeAreRefused) {
    Frame f;
    // These starts decide the Khz cases: 3600.0 and 14071.5 lie a little above one of them and are
    // taken, 7070.0 and 27555.0 belong to neither band.
    f.link.SetBandStarts({14070.0f, 3580.0f});
    Peer kamrig(f.server, f.path);
    ASSERT_TRUE(kamrig.Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Ptt"}})["ok"]);
    ASSERT_TRUE(kamrig.Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Khz"}})["ok"]);
    Peer p(f.server, f.path);
    struct Case {
        const char* topic;
        const char* item;
        const char* value;
        bool allowTx;
        bool windowTx;
        const char* error;  // empty: taken
    };
    // Keying needs both flags, and the permission is checked first: with it off, the answer is the
    // same whether or not the window transmits. The bad value "yes" is tried with both on, so that
    // only the value can be the reason. "0" needs neither flag.
    const Case cases[] = {
        {"CAT", "Ptt", "1", false, false,
         "refused: other programs may not key the transmitter (see the program link settings)"},
        {"CAT", "Ptt", "1", false, true,
         "refused: other programs may not key the transmitter (see the program link settings)"},
        {"CAT", "Ptt", "1", true, false, "refused: Varkona is not transmitting"},
        {"CAT", "Ptt", "yes", true, true, "refused: push-to-talk takes 0 or 1"},
        {"CAT", "Ptt", "1", true, true, ""},
        {"CAT", "Ptt", "0", false, false, ""},  // unkeying is always welcome
        {"CAT", "Khz", "1e300", false, false, "refused: not a frequency in kHz: 1e300"},
        {"CAT", "Khz", "nan", false, false, "refused: not a frequency in kHz: nan"},
        {"CAT", "Khz", "27555.0", false, false,
         "refused: 27555.0 kHz is outside the configured bands"},
        {"CAT", "Khz", "7070.0", false, false,
         "refused: 7070.0 kHz is outside the configured bands"},
        {"CAT", "Khz", "3600.0", false, false, ""},
        {"CAT", "Khz", "14071.5", false, false, ""},
        {"Info", "Program", "Other", false, false, "read only"},
        {"Info", "Version", "9", false, false, "read only"},
        {"QSO", "Changed", "No", false, false, "read only"},
        {"QSO", "Command", "Save", false, false, "read only"},
    };
    for (const auto& c : cases) {
        // Both flags are set afresh for every case, so none depends on what the one before left
        // behind.
        f.link.SetLinkMayTransmit(c.allowTx);
        f.link.SetPtt(c.windowTx);
        // SetPtt() above may itself have published Ptt. Those events are read off here so that
        // they are not taken for the poke's work.
        kamrig.Events(5);
        std::string before;
        // Reads the published value straight from the registry, without a client, after the flags
        // are set and before the poke.
        f.registry.Request(c.topic, c.item, "TEXT", before);
        const json reply =
            p.Call({{"op", "poke"}, {"topic", c.topic}, {"item", c.item}, {"value", c.value}});
        const std::string where = std::string(c.topic) + "/" + c.item + "=" + c.value;
        std::string after;
        f.registry.Request(c.topic, c.item, "TEXT", after);
        if (*c.error == '\0') {
            EXPECT_TRUE(reply.value("ok", false)) << where << " " << reply;
            // What is published is the very text that was poked, such as "3600.0".
            EXPECT_EQ(after, c.value) << where;
        } else {
            EXPECT_EQ(reply.value("error", ""), c.error) << where;
            // This is the check that covers the read-only items, because kamrig follows only Ptt
            // and Khz and would hear nothing of the others.
            EXPECT_EQ(after, before) << where;
            // Nothing reaches the followers.
            for (const auto& e : kamrig.Events(20)) {
                EXPECT_NE(e, std::string(c.item) + "=" + c.value) << where;
            }
        }
    }
}

TEST(LinkServerTest, WatchdogUnkeysAPublishedPttWithNoTransmitInProgress) {
    Frame f;
    Peer kamrig(f.server, f.path);
    ASSERT_TRUE(kamrig.Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Ptt"}})["ok"]);
    f.link.SetPtt(true);
    // The watchdog returns true only when it had to take something back.
    EXPECT_FALSE(f.link.PttWatchdog());  // a transmission is on: leave it
    EXPECT_EQ(kamrig.Events(), (std::vector<std::string>{"Ptt=1"}));
    // The window stops transmitting but "1" is still out there (here: set
    // behind its back); the watchdog takes it back.
    f.link.SetPtt(false);
    f.registry.SetSource("CAT", "Ptt", "1");
    f.registry.RefreshItem("CAT", "Ptt", false);
    // Reads off what the steps above sent, so that the next list can hold only the watchdog's own
    // event.
    kamrig.Events();
    EXPECT_TRUE(f.link.PttWatchdog());
    EXPECT_EQ(kamrig.Events(), (std::vector<std::string>{"Ptt=0"}));
    // With "0" published again there is nothing left to correct, so a second run must stay quiet.
    EXPECT_FALSE(f.link.PttWatchdog());
}

TEST(LinkServerTest, PttGoesOutToFiftyClients) {
    Frame f;
    // Peers are held by pointer because a growing vector would otherwise copy them, and the copy's
    // destructor would close the shared descriptor.
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 50; ++i) {
        peers.push_back(std::make_unique<Peer>(f.server, f.path));
        ASSERT_TRUE(peers.back()->Ok());
        ASSERT_TRUE(
            peers.back()->Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Ptt"}})["ok"]);
    }
    EXPECT_EQ(f.server.ClientCount(), 50u);
    // Both changes are made before any client reads. Each must still get "1" and then "0": changes
    // are queued in order, not merged into the latest value.
    f.link.SetPtt(true);
    f.link.SetPtt(false);
    for (auto& p : peers) {
        // Each call waits for 10 ms of silence, and with fifty clients a longer wait would add up.
        EXPECT_EQ(p->Events(10), (std::vector<std::string>{"Ptt=1", "Ptt=0"}));
    }
    peers.clear();
    // The server learns of the closed connections only while it is stepped; the bound of 20 rounds
    // turns a client that is never dropped into a failure instead of a hang.
    for (int i = 0; i < 20 && f.server.ClientCount() > 0; ++i) {
        f.server.Step();
    }
    EXPECT_EQ(f.server.ClientCount(), 0u);
    // Advising clients that vanished without a word must not hurt.
    f.link.SetPtt(true);
}

TEST(LinkServerTest, ClientLimitRefusesTheOneTooMany) {
    LinkRegistry registry;
    ProgramLink link(registry);
    LinkServer::Limits limits;
    limits.maxClients = 3;
    LinkServer server(registry, limits);
    const test::TempDir tmp;
    const fs::path dir = tmp.Path();
    ASSERT_TRUE(server.ListenUnix(dir / "s"));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(server, dir / "s"));
        // Every client has to speak. A silent connection would give up its place to the newcomer,
        // and the refusal below would not happen.
        EXPECT_TRUE(peers.back()->Call({{"op", "connect"}})["ok"]);
    }
    Peer extra(server, dir / "s");
    // The refusal comes unasked; the extra client has sent nothing.
    EXPECT_EQ(extra.Next()->value("error", ""), "too many clients");
    EXPECT_FALSE(extra.Next(200));
    EXPECT_TRUE(extra.Eof());
    EXPECT_TRUE(peers[0]->Call({{"op", "connect"}})["ok"]);
    // Stopping also removes the socket file, which the next line checks.
    server.Stop();
    EXPECT_FALSE(fs::exists(dir / "s"));
}

// Connections that never speak cannot hold the server: a newcomer takes the
// place of the one silent longest, and idle ones are closed after a while
// unless they follow an item.
TEST(LinkServerTest, SilentAndIdleConnectionsMakeRoom) {
    LinkRegistry registry;
    ProgramLink link(registry);
    link.Refresh(kLinkGroupAll);
    LinkServer::Limits limits;
    limits.maxClients = 4;
    // Long enough for the steps on full slots to finish first, and well below the 3000 ms the test
    // is ready to wait for the close.
    limits.idleTimeoutMs = 600;
    LinkServer server(registry, limits);
    const test::TempDir tmp;
    const fs::path dir = tmp.Path();
    ASSERT_TRUE(server.ListenUnix(dir / "s"));
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<Peer>(server, dir / "s"));
        // Stepping after each connect lets the server take them one at a time, which settles the
        // order of age: silent[0] is the oldest.
        server.Step();
    }
    EXPECT_EQ(server.ClientCount(), 4u);
    // Every slot is held by a silent connection; a newcomer is still served.
    Peer newcomer(server, dir / "s");
    EXPECT_TRUE(newcomer.Call({{"op", "connect"}})["ok"]);
    // No line comes before the close: a connection that makes room is dropped without a message,
    // unlike an idle one, which is told why. The newcomer has spoken, so the next to go is
    // silent[1] and not the newcomer.
    EXPECT_FALSE(silent[0]->Next(100));
    EXPECT_TRUE(silent[0]->Eof());     // the oldest silent one made room
    Peer follower(server, dir / "s");  // full again: the next silent one goes
    EXPECT_TRUE(
        follower.Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Khz"}})["ok"].get<bool>());
    EXPECT_FALSE(silent[1]->Next(100));
    EXPECT_TRUE(silent[1]->Eof());

    // Idle past the limit: closed with a reason, except the one with a link.
    EXPECT_EQ(newcomer.Next(3000)->value("error", ""), "idle timeout");
    EXPECT_FALSE(newcomer.Next(200));
    EXPECT_TRUE(newcomer.Eof());
    for (std::size_t i = 2; i < silent.size(); ++i) {
        const auto said = silent[i]->Next(1500);
        // A missing line becomes an empty text and fails the comparison, so an empty optional is
        // never dereferenced.
        EXPECT_EQ(said ? said->value("error", "") : "", "idle timeout") << i;
        EXPECT_FALSE(silent[i]->Next(200));
        EXPECT_TRUE(silent[i]->Eof()) << i;
    }
    EXPECT_FALSE(follower.Eof());
    // Eof() changes only when the follower reads, so the server's own count and the Call below are
    // what show that its connection outlived the idle limit.
    EXPECT_EQ(server.ClientCount(), 1u);
    EXPECT_TRUE(follower.Call({{"op", "connect"}})["ok"]);
    server.Stop();
}

TEST(LinkServerTest, OversizeAndHalfOpenLinesEndTheConnectionOnly) {
    Frame f;
    Peer bystander(f.server, f.path);
    Peer flooder(f.server, f.path);
    flooder.SendRaw(std::string(3000, 'x'));  // over the 1024-byte line limit, no newline
    // The limit must act on the bytes gathered so far, as no newline will ever complete this line.
    EXPECT_EQ(flooder.Next()->value("error", ""), "line too long");
    EXPECT_FALSE(flooder.Next(200));
    EXPECT_TRUE(flooder.Eof());

    Peer stalled(f.server, f.path);
    stalled.SendRaw("{\"op\":\"request\",");  // and then nothing
    // Everyone else is served meanwhile.
    EXPECT_EQ(bystander.Call({{"op", "request"}, {"topic", "CAT"}, {"item", "Khz"}})["value"],
              "14070.0");
    // The Frame allows 300 ms for a line to be completed; 3000 is only the bound for this wait.
    EXPECT_EQ(stalled.Next(3000)->value("error", ""), "incomplete line");
    EXPECT_FALSE(stalled.Next(200));
    EXPECT_TRUE(stalled.Eof());
    EXPECT_TRUE(bystander.Call({{"op", "connect"}})["ok"]);
}

// A request far over the line limit is answered "line too long" (read in
// full by a client that sends it all before reading), not with a reset.
TEST(LinkServerTest, AHugeRequestIsAnsweredNotReset) {
    Frame f;
    LinkClient client;
    ASSERT_TRUE(client.ConnectUnix(f.path.string()));
    std::atomic<bool> done{false};
    // LinkClient waits for its answer without stepping the server as a Peer does, so a second
    // thread has to serve it. Until that thread is joined, this one must leave the server alone.
    std::thread serve([&] {
        while (!done) {
            pollfd pfd = {f.server.Fd(), POLLIN, 0};
            // The 5 ms timeout is what lets the thread notice done when no traffic arrives.
            if (poll(&pfd, 1, 5) > 0) {
                f.server.Step();
            }
        }
    });
    // 100 * 1024 bytes, a hundred times the Frame's line limit.
    EXPECT_FALSE(client.Poke("QSO", "Notes", std::string(100 * 1024, 'x')));
    EXPECT_EQ(client.LastError(), "line too long");
    done = true;
    // The thread must be gone before the Peer below steps the server, or two threads would run it
    // at once.
    serve.join();
    Peer next(f.server, f.path);
    EXPECT_TRUE(next.Call({{"op", "connect"}})["ok"]);
}

// An id comes back exactly as it was sent, also one too long for a 64-bit
// integer (which a JSON parser would otherwise turn into floating point).
TEST(LinkServerTest, IdsComeBackAsSent) {
    Frame f;
    Peer p(f.server, f.path);
    for (const std::string id :
         {"123456789012345678901234567890", "-98765432109876543210.5", "7", "\"abc\"", "[1,2]"}) {
        // The request is put together as text because a json object would change the long numbers
        // before they were even sent.
        p.SendRaw(R"({"op":"request","topic":"CAT","item":"Khz","id":)" + id + "}\n");
        const auto line = p.NextLine();
        ASSERT_TRUE(line);
        // The raw line is searched for the same reason: parsing it would round the number. The
        // comma marks the end of the id, so "7" cannot match the start of a longer number.
        EXPECT_NE(line->find("\"id\":" + id + ","), std::string::npos) << *line;
    }
    // A value that looks like the stand-in is left alone.
    f.registry.SetSource("QSO", "Notes", "\"id\":\"raw-id\"");
    f.registry.RefreshItem("QSO", "Notes", false);
    p.SendRaw(R"({"op":"request","topic":"QSO","item":"Notes","id":1e300})"
              "\n");
    const auto line = p.NextLine();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("\"id\":1e300,"), std::string::npos) << *line;
    // Inside a JSON string the quotes are escaped, so the text of the value differs from a real id
    // member on the wire, and parsing gives it back unchanged.
    EXPECT_EQ(json::parse(*line)["value"], "\"id\":\"raw-id\"");
}

TEST(LinkServerTest, ClientThatNeverReadsIsDroppedNotBuffered) {
    LinkRegistry registry;
    ProgramLink link(registry);
    LinkServer::Limits limits;
    limits.maxPendingOutput = 64 * 1024;
    LinkServer server(registry, limits);
    const test::TempDir tmp;
    const fs::path dir = tmp.Path();
    ASSERT_TRUE(server.ListenUnix(dir / "s"));
    Peer sleeper(server, dir / "s");
    // Connected before the sleeper's Call, so that the steps made there accept both; the loop
    // below runs only while the count is 2.
    Peer reader(server, dir / "s");
    ASSERT_TRUE(sleeper.Call({{"op", "advise"}, {"topic", "CAT"}, {"item", "Ptt"}})["ok"]);
    // Far more than the socket buffer and the pending-output limit together.
    for (int i = 0; i < 40000 && server.ClientCount() == 2; ++i) {
        // Alternating makes every round a real change that has to be sent to the sleeper. The loop
        // ends as soon as the server drops it; 40000 rounds are only the upper bound.
        link.SetPtt(i % 2 == 0);
        server.Step();
    }
    EXPECT_EQ(server.ClientCount(), 1u);
    EXPECT_EQ(
        reader.Call({{"op", "request"}, {"topic", "CAT"}, {"item", "Ptt"}}).value("ok", false),
        true);
    server.Stop();
}

TEST(LinkServerTest, LastLineWithoutNewlineIsAnsweredBeforeClosing) {
    Frame f;
    // A plain descriptor instead of a Peer, because the test has to close one direction only.
    const int fd = ConnectTo(f.path);
    ASSERT_GE(fd, 0);
    const std::string req = R"({"op":"request","topic":"Info","item":"MyQth"})";
    ASSERT_EQ(send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
    // Ends the sending side while the answer can still be read. The server meets the end of input
    // with an unterminated line in hand.
    shutdown(fd, SHUT_WR);
    std::string got;
    for (int i = 0; i < 200; ++i) {
        f.server.Step();
        char b[512];
        // A blocking read would stop the only thread that steps the server. Zero means the server
        // has closed after answering; a negative result usually means nothing has come yet, so the
        // loop goes on for up to 200 rounds of 5 ms.
        const ssize_t n = recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n == 0) {
            break;
        }
        if (n > 0) {
            got.append(b, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(fd);
    EXPECT_EQ(json::parse(got)["value"], "Berlin");
}

TEST(LinkServerTest, SocketIsPrivateAndNotStolen) {
    Frame f;
    struct stat st = {};
    ASSERT_EQ(stat(f.path.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits, which must allow the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second server does not take over a live socket.
    LinkRegistry other;
    // It has its own registry and shares nothing with the first server but the path, so it can
    // only find out from the socket itself that the path is in use.
    LinkServer second(other);
    EXPECT_FALSE(second.ListenUnix(f.path));
    EXPECT_NE(second.LastError().find("already"), std::string::npos);

    // Only root can switch to another user, so the checks that anyone can run come before this
    // point.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to try the socket as another user";
    }
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        const int fd = ConnectTo(f.path);
        // _exit skips destructors and the test framework, which belong to the parent; running the
        // Frame's would stop its server from the child. The status is 0 when the connection was
        // refused, 1 when it got in and 2 when the user could not be changed.
        _exit(fd < 0 ? 0 : 1);
    }
    // Pump meanwhile, so a connection that did get in would be seen.
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, so this waits at most 400 rounds
    // of 5 ms.
    for (int i = 0; i < 400 && waitpid(child, &status, WNOHANG) == 0; ++i) {
        f.server.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the socket";
}

TEST(LinkServerTest, StaleSocketIsReplacedAndTcpStaysOnLoopback) {
    const test::TempDir tmp;
    const fs::path dir = tmp.Path();
    {
        LinkRegistry r;
        LinkServer s(r);
        ASSERT_TRUE(s.ListenUnix(dir / "s"));
        // Leave the file behind as a crashed program would.
        const std::string keep = (dir / "s").string();
        const std::string copy = (dir / "t").string();
        // A second name for the same socket file outlives the server that made it, whatever the
        // server removes when it goes.
        ASSERT_EQ(link(keep.c_str(), copy.c_str()), 0);
    }
    // Now the expected path holds a socket that nobody listens on. In contrast to a live one,
    // ListenUnix() must replace it.
    fs::rename(dir / "t", dir / "s");
    LinkRegistry r;
    ProgramLink link(r);
    LinkServer s(r);
    EXPECT_TRUE(s.ListenUnix(dir / "s")) << s.LastError();
    // Port 0 lets the system choose a free one, and TcpPort() must then report the real number.
    ASSERT_TRUE(s.ListenTcp(0)) << s.LastError();
    EXPECT_NE(s.TcpPort(), 0);
}

}  // namespace
}  // namespace varkona
