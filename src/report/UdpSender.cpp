/*
 * Sends datagrams to one destination from a worker thread, so name lookup and sending do not hold
 * up the caller of Send. Send appends to a bounded queue; Run takes one datagram at a time, opens
 * the socket when the first is due and records the outcome. The queue, busy_, stop_, the counters
 * and error_ are shared under mutex_; the socket and the resolved address belong to Run alone.
 */
#include "report/UdpSender.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace varkona {

std::optional<HostPort> HostPort::Parse(const std::string& text) {
    std::string host;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return std::nullopt;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // More than one colon without brackets is refused, as an IPv6 address would leave the port
        // unclear; "[::1]:4739" goes through the branch above.
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon) {
            return std::nullopt;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // Five digits at most, so std::stoul cannot overflow; 65536 to 99999 fall to the range check.
    const unsigned long n = std::stoul(port);
    if (n == 0 || n > 65535) {
        return std::nullopt;
    }
    return HostPort{host, static_cast<std::uint16_t>(n)};
}

std::string HostPort::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

UdpSender::UdpSender(HostPort destination) : destination_(std::move(destination)) {
    worker_ = std::thread([this] { Run(); });
}

UdpSender::~UdpSender() {
    Flush(kExitFlushMs);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void UdpSender::Send(std::vector<std::uint8_t> datagram) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kMaxQueued) {
            queue_.pop_front();
            ++failed_;
        }
        queue_.push_back(std::move(datagram));
    }
    wake_.notify_all();
}

// busy_ covers the datagram that has left the queue but is still being sent. True means everything
// queued was tried, not that it arrived; false means the time ran out.
bool UdpSender::Flush(int ms) {
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return queue_.empty() && !busy_; });
}

std::uint64_t UdpSender::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::uint64_t UdpSender::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::string UdpSender::LastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void UdpSender::Run() {
    int fd = -1;
    sockaddr_storage to{};
    socklen_t toLength = 0;
    for (;;) {
        std::vector<std::uint8_t> datagram;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // stop_ alone does not end the loop: what is still queued is taken first, and the
            // destructor's join waits for it.
            if (queue_.empty()) {
                break;
            }
            datagram = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
        }
        std::string error;
        // A failed lookup or socket costs this datagram only; fd stays negative, so the next one
        // tries again. Once the socket is open, the address is kept and not looked up again.
        if (fd < 0) {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_DGRAM;
            addrinfo* found = nullptr;
            const std::string port = std::to_string(destination_.port);
            const int rc = getaddrinfo(destination_.host.c_str(), port.c_str(), &hints, &found);
            if (rc != 0 || found == nullptr) {
                error = "cannot resolve " + destination_.host + ": " + gai_strerror(rc);
            } else {
                fd = socket(found->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                if (fd < 0) {
                    error = std::string("socket: ") + std::strerror(errno);
                } else {
                    // Copied out because freeaddrinfo releases the list; only the first address
                    // found is used.
                    std::memcpy(&to, found->ai_addr, found->ai_addrlen);
                    toLength = found->ai_addrlen;
                }
                freeaddrinfo(found);
            }
        }
        if (fd >= 0 && sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&to), toLength) < 0) {
            error = std::string("sendto ") + destination_.Text() + ": " + std::strerror(errno);
        }
        {
            std::lock_guard lock(mutex_);
            if (error.empty()) {
                ++sent_;
                error_.clear();
            } else {
                ++failed_;
                error_ = error;
            }
            // Cleared under the same lock as the counts, so a caller whose Flush returns true
            // finds them up to date.
            busy_ = false;
        }
        drained_.notify_all();
    }
    if (fd >= 0) {
        close(fd);
    }
}

}  // namespace varkona
