#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rig/LinkRegistry.h"

namespace varkona {

// The socket's file name inside the program's runtime folder, and the
// environment variable that names another socket path for every program.
constexpr const char* kLinkSocketName = "link.sock";
constexpr const char* kLinkSocketEnv = "VARKONA_LINK_SOCKET";

// The program link's server: clients on a Unix-domain socket (and, when
// asked, TCP on 127.0.0.1) speak JSON Lines (docs/link-protocol.md) to read,
// poke and follow the registry's items.
//
// It runs on the thread that owns the values: Fd() becomes readable whenever
// there is work, and Step() does that work without blocking. The Qt window
// watches Fd() with a QSocketNotifier; a headless loop polls it.
class LinkServer {
public:
    struct Limits {
        std::size_t maxLine = 8192;              // bytes of one request line
        std::size_t maxClients = 64;             // connections at once
        std::size_t maxPendingOutput = 1 << 20;  // unread replies before a client is dropped
        int partialLineTimeoutMs = 10000;        // a started line must end within this
        // A connection with no advise link that sends no request for this
        // long is closed (0: never).
        int idleTimeoutMs = 10 * 60 * 1000;
    };

    explicit LinkServer(LinkRegistry& registry);
    LinkServer(LinkRegistry& registry, Limits limits);
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    // Listens on a Unix-domain socket at path (mode 0600; only this user may
    // connect). A stale socket left by a dead server is replaced; a live one
    // is not. False on failure, with LastError().
    bool ListenUnix(const std::filesystem::path& path);
    // Listens on 127.0.0.1:port (0 picks a free port, see TcpPort()). Any
    // local user can reach a TCP port: leave it off unless a program needs it.
    bool ListenTcp(std::uint16_t port);
    std::uint16_t TcpPort() const { return tcpPort_; }
    // Closes the TCP listener and every connection that came through it.
    void StopTcp();

    // When every slot is taken, a newcomer still gets in: the connection that
    // has been silent longest (no request yet, no advise link) is closed to
    // make room. Only when every connection has spoken is a newcomer refused.

    // Readable when Step() has something to do.
    int Fd() const { return epoll_; }
    // Accepts, reads, answers and writes whatever is ready, then returns.
    void Step();

    std::size_t ClientCount() const;
    const std::string& LastError() const { return lastError_; }

    // Closes every connection and listener and removes the socket file.
    void Stop();

private:
    struct Client;
    void Accept(int listener, bool unixSocket);
    void ReadFrom(Client& client);
    void WriteTo(Client& client);
    void StartDraining(Client& client);
    void HandleLine(Client& client, const std::string& line);
    void Send(Client& client, const std::string& line);
    void Advise(const std::string& topic, const std::string& item, const std::string& value);
    void Drop(Client& client);
    void UpdateInterest(Client& client);
    void CheckStaleLines();
    bool MakeRoom();
    void Sweep();

    LinkRegistry& registry_;
    Limits limits_;
    int epoll_ = -1;
    int timer_ = -1;
    int unixListener_ = -1;
    int tcpListener_ = -1;
    std::uint16_t tcpPort_ = 0;
    std::filesystem::path socketPath_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::string lastError_;
};

}  // namespace varkona
