/*
 * Runs the built programs as child processes and checks what they print, how they exit and what
 * the radio behind rigctld reports. A Host starts the main program's substitute and takes orders
 * through Say(), RunLink() runs the command-line client to its end, and kamrig carries what the
 * Host publishes over to the rig. The rig tests put their questions to rigctld over connections of
 * their own, so they see the radio's state and not kamrig's view of it. They need the address in
 * VARKONA_RIGCTLD, and a Host has to be ready before any client is started on its socket.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include "support/Services.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;

// The stand-in main program, listening on dir/link.sock.
struct Host {
    // Waits for the child to print "ready", so clients started afterwards find the socket
    // listening. socket is passed to the process and must stay declared before it.
    explicit Host(const fs::path& dir)
        : socket((dir / "link.sock").string()), process({RIG_LINKHOST, socket}) {
        ready = process.ReadLine() == "ready";
    }
    std::string socket;
    ChildProcess process;
    bool ready = false;
};

struct Result {
    int code;
    std::string out, err;
};

// Reads the output before waiting for the exit, so a child with much to say is not stuck on a full
// pipe. ReadLine() strips the newline, which is put back here. The code is -1 if the child does
// not exit in time, a value no real exit status has.
Result RunLink(std::vector<std::string> args) {
    args.insert(args.begin(), RIG_VARKONA_LINK);
    ChildProcess p(args);
    Result r{-1, {}, {}};
    while (auto line = p.ReadLine(5000)) {
        r.out += *line + "\n";
    }
    r.code = p.Wait(5000).value_or(-1);
    r.err = p.Stderr();
    return r;
}

TEST(ProgramsTest, VarkonaLinkRequestsPokesAdvisesAndListsTopics) {
    const test::TempDir dir;
    Host host(dir.Path());
    ASSERT_TRUE(host.ready);
    const std::string sock = host.socket;

    EXPECT_EQ(RunLink({"--socket", sock, "request", "Info", "Program"}).out, "Varkona\n");
    EXPECT_EQ(RunLink({"--socket", sock, "request", "CAT", "Khz"}).out, "14070.0\n");
    EXPECT_EQ(RunLink({"--socket", sock, "topics"}).out, "CAT\nQSO\nInfo\nSystem\n");

    // A failed request prints nothing on standard output; the reason goes to standard error, so a
    // script never takes it for a value.
    const Result unknown = RunLink({"--socket", sock, "request", "QSO", "Locator"});
    EXPECT_NE(unknown.code, 0);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("unknown item"), std::string::npos) << unknown.err;

    EXPECT_EQ(RunLink({"--socket", sock, "poke", "QSO", "Name", "Bob"}).code, 0);
    // Each run is a new process with a new connection, so the name read here was kept by the host
    // and not by the client that poked it.
    EXPECT_EQ(RunLink({"--socket", sock, "request", "QSO", "Name"}).out, "Bob\n");
    EXPECT_EQ(RunLink({"--socket", sock, "request", "QSO", "Changed"}).out, "Yes\n");

    // The socket path can also come from the environment.
    ChildProcess advise({RIG_VARKONA_LINK, "advise", "CAT", "Ptt"},
                        {std::string("VARKONA_LINK_SOCKET=") + sock});
    // Toggle until the advise link is in place, then read one clean round.
    std::optional<std::string> first;
    // Nothing tells when the advise link has been set up, and a change made before that is not
    // seen. So the host toggles until a first line arrives, for up to 50 rounds of 200 ms.
    for (int i = 0; i < 50 && !first; ++i) {
        host.process.Say("ptt 1");
        host.process.Say("ptt 0");
        first = advise.ReadLine(200);
    }
    ASSERT_TRUE(first) << advise.Stderr();
    // Several rounds may have been sent meanwhile. They are read off until 300 ms pass in silence,
    // or an old line would be taken for the clean round below.
    while (advise.ReadLine(300)) {
    }
    host.process.Say("ptt 1");
    host.process.Say("ptt 0");
    EXPECT_EQ(advise.ReadLine(), "1");
    EXPECT_EQ(advise.ReadLine(), "0");
    // When the program goes away, the advise ends with an error.
    host.process.Say("quit");
    EXPECT_EQ(advise.Wait(5000), 1);
    EXPECT_NE(advise.Stderr().find("closed"), std::string::npos);

    const Result none = RunLink({"--socket", (dir.Path() / "nothing.sock").string(), "topics"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("cannot reach Varkona"), std::string::npos) << none.err;
    // A request without an item is a usage error and gives 2; failures to reach the program or
    // keep the connection give 1.
    EXPECT_EQ(RunLink({"request", "CAT"}).code, 2);
}

// One question to rigctld, its one-line answer.
std::string AskRig(const std::string& address, const std::string& command) {
    // The last colon separates host and port. The host must be a numeric IPv4 address, since
    // inet_pton() looks up no names.
    const auto colon = address.rfind(':');
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &addr.sin_addr);
    std::string answer;
    // If the connection fails the answer stays empty, which matches no expected reply.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string line = command + "\n";
        [[maybe_unused]] const auto n = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        char c;
        // Reads byte by byte up to the first newline; the newline itself is not part of the
        // answer.
        while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
            answer += c;
        }
    }
    close(fd);
    return answer;
}

// Polls the rig until it answers `want`; returns the last answer.
std::string WaitForRig(const std::string& address, const std::string& command,
                       const std::string& want, int timeoutMs = 8000) {
    // The last answer is returned even when time runs out, so a failed check shows what the rig
    // really said.
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        got = AskRig(address, command);
        if (got == want) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return got;
}

TEST(ProgramsTest, KamrigKeysAndTunesARealHamlibRig) {
    // Has to come before getenv(): a string cannot be built from the null pointer an unset
    // variable gives.
    VARKONA_REQUIRE_SERVICE("VARKONA_RIGCTLD", "scripts/services.d/rigctld.sh");
    const char* rigctld = std::getenv("VARKONA_RIGCTLD");
    const std::string rig = rigctld;
    // Besides showing that rigctld is there, this unkeys a rig that an earlier run may have left
    // transmitting. "RPRT 0" is its word for success.
    ASSERT_EQ(AskRig(rig, "T 0"), "RPRT 0") << "rigctld at " << rig << " does not answer";
    // Parks the rig on another band, so that 14070000 below can only come from kamrig.
    AskRig(rig, "F 3580000");

    const test::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // kamrig reads it.
    std::ofstream(dir.Path() / "kamrig.ini")
        << "[Rig]\nModel=2\nDevice=" << rig << "\nSpeed=0\nPttType=RIG\n";
    Host host(dir.Path());
    ASSERT_TRUE(host.ready);
    ChildProcess kamrig({RIG_KAMRIG}, {"VARKONA_LINK_SOCKET=" + host.socket,
                                       "KAMRIG_CONFIG=" + (dir.Path() / "kamrig.ini").string()});
    ASSERT_TRUE(kamrig.Started());

    // On start it tunes to the current band.
    EXPECT_EQ(WaitForRig(rig, "f", "14070000"), "14070000") << kamrig.Stderr();
    host.process.Say("ptt 1");
    EXPECT_EQ(WaitForRig(rig, "t", "1"), "1");
    host.process.Say("ptt 0");
    EXPECT_EQ(WaitForRig(rig, "t", "0"), "0");
    host.process.Say("khz 7070.0");
    // The link speaks of kHz and rigctld of Hz: 7070.0 becomes 7070000.
    EXPECT_EQ(WaitForRig(rig, "f", "7070000"), "7070000");

    // The main program dies while transmitting: the radio is unkeyed.
    host.process.Say("ptt 1");
    EXPECT_EQ(WaitForRig(rig, "t", "1"), "1");
    // SIGKILL gives the host no chance to publish "0", so kamrig has to act on the lost connection
    // alone.
    kill(host.process.Pid(), SIGKILL);
    EXPECT_EQ(WaitForRig(rig, "t", "0"), "0");
    EXPECT_EQ(kamrig.Wait(5000), 0) << kamrig.Stderr();

    // The main program ends kamrig (switching to a COM port, or quitting)
    // while transmitting: kamrig unkeys before it goes.
    Host host2(dir.Path());
    // The killed host could not remove its socket file, so the new one comes up on a path where a
    // dead socket lies.
    ASSERT_TRUE(host2.ready);
    ChildProcess kamrig2({RIG_KAMRIG}, {"VARKONA_LINK_SOCKET=" + host2.socket,
                                        "KAMRIG_CONFIG=" + (dir.Path() / "kamrig.ini").string()});
    host2.process.Say("ptt 1");
    ASSERT_EQ(WaitForRig(rig, "t", "1"), "1") << kamrig2.Stderr();
    kill(kamrig2.Pid(), SIGTERM);
    EXPECT_EQ(kamrig2.Wait(5000), 0);
    // Asked once and without waiting: the rig must be unkeyed by the time kamrig has exited, not
    // some time later.
    EXPECT_EQ(AskRig(rig, "t"), "0");
}

// Returns a connected descriptor that the caller must close, or -1.
int ConnectTcp(const std::string& address) {
    const auto colon = address.rfind(':');
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(colon + 1))));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Stands between kamrig and rigctld on 127.0.0.1 and passes everything on,
// except that while failFrequency is set it answers every frequency set
// ("F ...") with an error itself: a radio that will not take a frequency.
class RigProxy {
public:
    explicit RigProxy(std::string rig) : rig_(std::move(rig)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port was left at zero, so the system picks a free one and getsockname() tells which.
        // If any step fails the address stays empty, which the test checks before using it.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            listen(listener_, 8) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            address_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
        }
        // Started last, when the listener and the address are in place.
        accept_ = std::thread([this] { AcceptLoop(); });
    }
    // The accept thread is joined before the list is walked, because it could still add a relay to
    // it. The listener is closed when nobody polls it any more.
    ~RigProxy() {
        stop_ = true;
        accept_.join();
        for (auto& t : threads_) {
            t.join();
        }
        close(listener_);
    }
    const std::string& Address() const { return address_; }
    // Set by the test while the relay threads read it, hence atomic.
    std::atomic<bool> failFrequency{false};

private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd pfd = {listener_, POLLIN, 0};
            // The 50 ms timeout bounds how long the destructor waits for this thread to see stop_.
            if (poll(&pfd, 1, 50) <= 0) {
                continue;
            }
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                threads_.emplace_back([this, client] { Relay(client); });
            }
        }
    }
    void Relay(int client) {
        // Each client gets its own connection to the rig. If that fails the loop is skipped and
        // the client is closed at once.
        const int rig = ConnectTcp(rig_);
        std::string line;
        while (!stop_ && rig >= 0) {
            pollfd fds[2] = {{client, POLLIN, 0}, {rig, POLLIN, 0}};
            if (poll(fds, 2, 50) <= 0) {
                continue;
            }
            char buf[4096];
            // A hang-up is handled like data, since recv() then returns what is left or reports
            // the end.
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = recv(rig, buf, sizeof buf, 0);
                if (n <= 0 || send(client, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) {
                    break;
                }
            }
            if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = recv(client, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                line.append(buf, static_cast<std::size_t>(n));
                // TCP keeps no line boundaries: one read may bring several commands or only part
                // of one. Complete lines are handled in turn and the rest waits in line for the
                // next read.
                for (std::size_t nl; (nl = line.find('\n')) != std::string::npos;) {
                    const std::string one = line.substr(0, nl + 1);
                    line.erase(0, nl + 1);
                    // Only the capital F, which sets the frequency, is refused; "f" reads it and
                    // passes. The rig never sees the refused command, so its frequency stays as it
                    // was. The string holds at least its newline, so one[0] exists.
                    if (failFrequency && one[0] == 'F') {
                        const std::string no = "RPRT -1\n";
                        [[maybe_unused]] const auto r =
                            send(client, no.data(), no.size(), MSG_NOSIGNAL);
                    } else {
                        [[maybe_unused]] const auto r =
                            send(rig, one.data(), one.size(), MSG_NOSIGNAL);
                    }
                }
            }
        }
        close(client);
        if (rig >= 0) {
            close(rig);
        }
    }

    std::string rig_;
    std::string address_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread accept_;
    std::vector<std::thread> threads_;  // the relays; only the accept thread adds to them
};

// The radio answers within a second after each way kamrig could leave it
// keyed, and nobody but the window keys or retunes it.
TEST(ProgramsTest, KamrigNeverLeavesTheRadioKeyed) {
    VARKONA_REQUIRE_SERVICE("VARKONA_RIGCTLD", "scripts/services.d/rigctld.sh");
    const std::string rig = std::getenv("VARKONA_RIGCTLD");
    ASSERT_EQ(AskRig(rig, "T 0"), "RPRT 0") << "rigctld at " << rig << " does not answer";
    AskRig(rig, "F 3580000");
    // Only kamrig goes through the proxy. The test asks rigctld directly and still gets true
    // answers while frequencies are being refused.
    RigProxy proxy(rig);
    ASSERT_FALSE(proxy.Address().empty());

    const test::TempDir dir;
    const std::string ini = (dir.Path() / "kamrig.ini").string();
    std::ofstream(ini) << "[Rig]\nModel=2\nDevice=" << proxy.Address()
                       << "\nSpeed=0\nPttType=RIG\n";
    // The host is a parameter because it is replaced further down, and each kamrig must be given
    // the socket of the current one.
    auto start = [&](Host& host) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{RIG_KAMRIG},
            std::vector<std::string>{"VARKONA_LINK_SOCKET=" + host.socket, "KAMRIG_CONFIG=" + ini});
    };
    auto host = std::make_unique<Host>(dir.Path());
    ASSERT_TRUE(host->ready);
    auto kamrig = start(*host);
    ASSERT_EQ(WaitForRig(rig, "f", "14070000"), "14070000") << kamrig->Stderr();
    const std::string sock = host->socket;

    // A link client cannot key the radio: not by default, and not while the
    // window receives even when the operator allowed it.
    const Result refused = RunLink({"--socket", sock, "poke", "CAT", "Ptt", "1"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("may not key the transmitter"), std::string::npos) << refused.err;
    host->process.Say("allow 1");
    EXPECT_NE(RunLink({"--socket", sock, "poke", "CAT", "Ptt", "1"}).err.find("not transmitting"),
              std::string::npos);
    // That something does not happen cannot be polled for, so a key command that slipped through
    // gets 300 ms to reach the rig.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(AskRig(rig, "t"), "0");

    // Nor send it off the bands; a frequency on them is fine.
    const Result cb = RunLink({"--socket", sock, "poke", "CAT", "Khz", "27555.0"});
    EXPECT_EQ(cb.code, 1);
    EXPECT_NE(cb.err.find("outside the configured bands"), std::string::npos) << cb.err;
    EXPECT_EQ(RunLink({"--socket", sock, "poke", "CAT", "Khz", "1e300"}).code, 1);
    EXPECT_EQ(AskRig(rig, "f"), "14070000");
    EXPECT_EQ(RunLink({"--socket", sock, "poke", "CAT", "Khz", "14071.5"}).code, 0);
    EXPECT_EQ(WaitForRig(rig, "f", "14071500"), "14071500");

    // The radio refuses a frequency while keyed; the end of the transmission
    // still unkeys it.
    host->process.Say("ptt 1");
    ASSERT_EQ(WaitForRig(rig, "t", "1"), "1") << kamrig->Stderr();
    proxy.failFrequency = true;
    host->process.Say("khz 7040.0");
    // Lets kamrig try the frequency and meet the error before the order to unkey arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host->process.Say("ptt 0");
    EXPECT_EQ(WaitForRig(rig, "t", "0", 1000), "0") << kamrig->Stderr();
    // Must be off again before the later parts, which start from a rig that takes every command.
    proxy.failFrequency = false;

    // The window freezes while transmitting: kamrig's watchdog unkeys.
    host->process.Say("ptt 1");
    ASSERT_EQ(WaitForRig(rig, "t", "1"), "1");
    // A stopped process keeps its socket open, so kamrig sees no disconnect and can only go by the
    // silence.
    kill(host->process.Pid(), SIGSTOP);
    EXPECT_EQ(WaitForRig(rig, "t", "0", 3000), "0") << kamrig->Stderr();
    kill(host->process.Pid(), SIGCONT);
    // Puts the window back to receiving, so that the next "ptt 1" is a change again.
    host->process.Say("ptt 0");

    // kamrig itself is killed while transmitting: its guard unkeys.
    host->process.Say("ptt 1");
    ASSERT_EQ(WaitForRig(rig, "t", "1"), "1") << kamrig->Stderr();
    // SIGKILL cannot be caught, so no code in the kamrig process itself can unkey the radio; this
    // has to come from outside it.
    kill(kamrig->Pid(), SIGKILL);
    EXPECT_EQ(WaitForRig(rig, "t", "0", 1000), "0");
    host->process.Say("ptt 0");
    host->process.Say("quit");
    // The old host must be gone before the next one starts on the same socket path.
    host.reset();

    // The window exits while transmitting.
    host = std::make_unique<Host>(dir.Path());
    ASSERT_TRUE(host->ready);
    kamrig = start(*host);
    host->process.Say("ptt 1");
    ASSERT_EQ(WaitForRig(rig, "t", "1"), "1") << kamrig->Stderr();
    // The window leaves without saying "ptt 0" first. Kamrig has to unkey on its own and then
    // still end normally with 0.
    host->process.Say("quit");
    EXPECT_EQ(WaitForRig(rig, "t", "0", 1000), "0") << kamrig->Stderr();
    EXPECT_EQ(kamrig->Wait(5000), 0);
}

}  // namespace
}  // namespace varkona
