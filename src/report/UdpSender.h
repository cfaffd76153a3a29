#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varkona {

// HOST:PORT (a name, an IPv4 address or [IPv6]:PORT); nothing when malformed.
struct HostPort {
    std::string host;
    std::uint16_t port = 0;
    static std::optional<HostPort> Parse(const std::string& text);
    std::string Text() const;
};

// Sends datagrams to one destination from one socket (so from one source
// port for the whole session), on its own thread: looking the name up and
// sending never hold up the caller. A bounded queue (the oldest dropped).
class UdpSender {
public:
    explicit UdpSender(HostPort destination);
    // Sends what waits (at most `flushMs` more), then stops.
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    void Send(std::vector<std::uint8_t> datagram);
    // Waits until the queue is empty or `ms` passed; true when empty.
    bool Flush(int ms);

    std::uint64_t Sent() const;
    std::uint64_t Failed() const;
    // The last failure ("cannot resolve ...", "sendto: ..."); empty after a success.
    std::string LastError() const;
    const HostPort& Destination() const { return destination_; }

    static constexpr std::size_t kMaxQueued = 64;
    static constexpr int kExitFlushMs = 2000;

private:
    void Run();

    HostPort destination_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool stop_ = false;
    bool busy_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t failed_ = 0;
    std::string error_;
    std::thread worker_;
};

}  // namespace varkona
