#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varkona {

// One value sent on an advise link.
struct LinkEvent {
    std::string topic;
    std::string item;
    std::string value;
};

// A blocking client of the link server, for small programs (varkona-link,
// kamrig). Calls wait for their reply; advise events that arrive meanwhile
// are kept for NextEvent().
class LinkClient {
public:
    LinkClient() = default;
    ~LinkClient();
    LinkClient(const LinkClient&) = delete;
    LinkClient& operator=(const LinkClient&) = delete;

    bool ConnectUnix(const std::string& path);
    bool ConnectTcp(std::uint16_t port);  // 127.0.0.1
    // Takes over a connected stream socket (closed with the client), e.g.
    // one end of a socket pair.
    void Adopt(int fd);
    void Disconnect();

    // Each returns false with LastError() on an error reply, a dropped link
    // or no reply within timeoutMs.
    bool Request(const std::string& topic, const std::string& item, std::string& value,
                 int timeoutMs = 5000);
    bool Poke(const std::string& topic, const std::string& item, const std::string& value,
              int timeoutMs = 5000);
    bool Advise(const std::string& topic, const std::string& item, int timeoutMs = 5000);
    // The (service, topic) pairs the server offers.
    bool Topics(std::vector<std::pair<std::string, std::string>>& pairs, int timeoutMs = 5000);

    // The next advise event; nullopt when none came within timeoutMs (-1:
    // wait for ever) or the link dropped (then Closed()).
    std::optional<LinkEvent> NextEvent(int timeoutMs);

    // The longest line accepted from the server (bytes); a longer one ends
    // the connection with an error. Advise events wait in a queue of at most
    // kMaxEvents; older ones are dropped when nobody reads them.
    static constexpr std::size_t kDefaultMaxLine = 1 << 20;
    static constexpr std::size_t kMaxEvents = 4096;
    void SetMaxLine(std::size_t bytes) { maxLine_ = bytes; }

    bool Closed() const { return fd_ < 0; }
    int Fd() const { return fd_; }
    const std::string& LastError() const { return lastError_; }

private:
    bool Call(const std::string& requestWithoutId, std::string& replyLine, int timeoutMs);
    bool Finish(const std::string& replyLine, std::string* value);
    std::optional<std::string> ReadLine(int timeoutMs);
    bool TakeEvent(const std::string& line);

    int fd_ = -1;
    long nextId_ = 1;
    std::string buffer_;
    std::deque<LinkEvent> events_;
    std::size_t maxLine_ = kDefaultMaxLine;
    std::string lastError_;
};

}  // namespace varkona
