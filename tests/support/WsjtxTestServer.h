#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>

#include "otherprograms/WsjtxMessages.h"

namespace varkona::test {

// A WSJT-X server's end for tests: a UDP socket on a free port of `address`
// (loopback by default) that reads the program's messages and answers them.
class WsjtxServer {
public:
    explicit WsjtxServer(const char* address = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
    }
    ~WsjtxServer() { close(fd_); }
    std::uint16_t Port() const { return port_; }

    // The next message (remembering who sent it), or nothing within a second.
    std::optional<WsjtxMessage> Next() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            return std::nullopt;
        }
        std::uint8_t buf[65536];
        socklen_t n = sizeof client_;
        const ssize_t got =
            recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client_), &n);
        auto decoded = DecodeWsjtx({buf, static_cast<std::size_t>(std::max<ssize_t>(got, 0))});
        return decoded ? std::optional(decoded->message) : std::nullopt;
    }
    // The next message of type T, skipping others.
    template <typename T>
    std::optional<T> NextOf() {
        while (auto m = Next()) {
            if (auto* t = std::get_if<T>(&*m)) {
                return *t;
            }
        }
        return std::nullopt;
    }
    void Send(const WsjtxMessage& m) {
        const auto bytes = EncodeWsjtx(m);
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&client_),
               sizeof client_);
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    sockaddr_in client_{};
};

}  // namespace varkona::test
