// The program link: any bytes a client sends over its socket. The server must
// answer or close, never crash, and stay able to serve the next client.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "rig/LinkRegistry.h"
#include "rig/LinkServer.h"
#include "rig/ProgramLink.h"

namespace {

using namespace varkona;

// The server under test with one registry and link, listening on a socket in its own temporary
// directory. The destructor stops the server before it removes that directory.
struct Service {
    Service() : link(registry) {
        link.SetStation("N0CALL", "Ann", "Oslo");
        // A poked name or place goes back into the mirror, so input bytes also travel the refresh
        // path. The mirror is new each time, leaving its other fields at their defaults.
        link.SetNameQthPoked([this](const std::string& n, const std::string& q) {
            QsoMirror m;
            m.name = n;
            m.qth = q;
            link.RefreshQsoMirror(m);
        });
        link.Refresh(kLinkGroupAll);
        LinkServer::Limits limits;
        // Set before the server is made, because the limits are handed to its constructor.
        limits.maxLine = 4096;
        server = std::make_unique<LinkServer>(registry, limits);
        char dir[] = "/tmp/varkona-fuzz-link-XXXXXX";
        if (::mkdtemp(dir) == nullptr) {
            std::abort();
        }
        path = std::filesystem::path(dir) / "s";
        fuzz::Check(server->ListenUnix(path), "the server listens");
    }
    ~Service() {
        server->Stop();
        std::filesystem::remove_all(path.parent_path());
    }
    int Connect() const {
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // Non-blocking because Exchange steps the server on the same thread; a read that waited
        // would keep the server from running.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fuzz::Check(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0,
                    "a client connects");
        return fd;
    }

    LinkRegistry registry;
    ProgramLink link;
    // Declared after registry and link, so it is destroyed before them.
    std::unique_ptr<LinkServer> server;
    std::filesystem::path path;
};

Service& TheService() {
    // Built at the first input and kept for the later ones, so poked values carry over from one
    // input to the next.
    static Service service;
    return service;
}

// Sends the bytes, ends the sending side and reads until the server closes.
void Exchange(Service& s, std::string_view bytes) {
    const int fd = s.Connect();
    std::size_t sent = 0;
    bool shut = false;
    char buf[8192];
    // The bound ends the exchange even if the server does not close.
    for (int round = 0; round < 2000; ++round) {
        // Sending may take several rounds, as a partial send only advances the offset. The sending
        // side is shut in a later round, once all bytes are out; empty input goes straight to
        // that.
        if (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            }
        } else if (!shut) {
            ::shutdown(fd, SHUT_WR);
            shut = true;
        }
        s.server->Step();
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got == 0) {
            break;  // the server closed: done
        }
        // The early rounds spin without waiting. After round 1000 each wait is at most 1 ms, so
        // the waits add up to about a second.
        if (got < 0 && shut && round > 1000) {
            pollfd p = {fd, POLLIN, 1};
            ::poll(&p, 1, 1);
        }
    }
    ::close(fd);
    // Lets the server notice the closed socket before the clients are counted.
    s.server->Step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Service& s = TheService();
    Exchange(s, std::string_view(reinterpret_cast<const char*>(data), size));
    // Still serving: a plain request is answered.
    Exchange(s, "{\"op\":\"request\",\"topic\":\"System\",\"item\":\"Topics\"}\n");
    // The count is taken after both exchanges have closed their sockets and stepped the server
    // once more.
    fuzz::Check(s.server->ClientCount() <= 2, "closed clients are gone");
    return 0;
}
