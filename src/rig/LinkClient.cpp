/*
 * Talks to the link server over a stream socket, one JSON object per line. Request, Poke, Advise
 * and Topics build a request, hand it to Call and let Finish judge the reply. Call and NextEvent
 * both draw lines from ReadLine and its one receive buffer, while TakeEvent moves advise events
 * into a queue, so waiting for a reply does not lose them. ConnectUnix, ConnectTcp or Adopt must
 * come first; once one succeeds, text and events left from an earlier link are discarded.
 */
#include "rig/LinkClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

namespace varkona {

using json = nlohmann::json;

namespace {

// A newline inside a value is escaped, so the only raw newline is the terminator added here.
// Invalid UTF-8 is replaced instead of making dump throw.
std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

// A field of an answer, whatever the server put there: text only when it is
// text, so a garbled answer never throws.
std::string TextField(const json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool TrueField(const json& j, const char* name) {
    const auto it = j.find(name);
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

LinkClient::~LinkClient() {
    Disconnect();
}

void LinkClient::Disconnect() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

bool LinkClient::ConnectUnix(const std::string& path) {
    Disconnect();
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // The path and its terminating zero must both fit into sun_path, so a path of exactly that
    // size is refused too.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        lastError_ = "bad socket path: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        lastError_ = "cannot reach Varkona at " + path + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    fd_ = fd;
    // Leftover lines of the previous link could otherwise be taken for answers on this one.
    buffer_.clear();
    events_.clear();
    return true;
}

// The client owns fd from here on. It must not be the descriptor already held, because Disconnect
// closes that one first.
void LinkClient::Adopt(int fd) {
    Disconnect();
    fd_ = fd;
    buffer_.clear();
    events_.clear();
}

bool LinkClient::ConnectTcp(std::uint16_t port) {
    Disconnect();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        lastError_ = "cannot reach Varkona on 127.0.0.1:" + std::to_string(port) + ": " +
                     std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    fd_ = fd;
    buffer_.clear();
    events_.clear();
    return true;
}

// Returns the next line without its newline, and reads more only when the buffer holds no complete
// line. A negative timeout waits without limit; 0 takes only what has already arrived.
std::optional<std::string> LinkClient::ReadLine(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto nl = buffer_.find('\n');
        // With a newline present its position is the line's length; without one the whole buffer
        // counts as the unfinished line. A length equal to maxLine_ still passes.
        if ((nl == std::string::npos ? buffer_.size() : nl) > maxLine_) {
            // A server that never ends its line must not fill our memory.
            lastError_ = "answer from Varkona too long (over " + std::to_string(maxLine_) +
                         " bytes in one line)";
            buffer_.clear();
            Disconnect();
            return std::nullopt;
        }
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        // Checked after the buffer, so complete lines received before the link closed are still
        // delivered.
        if (fd_ < 0) {
            lastError_ = "Varkona closed the link";
            return std::nullopt;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd pfd = {fd_, POLLIN, 0};
        const int r = poll(&pfd, 1, wait);
        if (r < 0 && errno == EINTR) {
            // A signal: let the caller look at it.
            lastError_ = "interrupted";
            return std::nullopt;
        }
        // The wait is cut to whole milliseconds: 4.7 ms left becomes 4, so poll can return 0
        // before the deadline, and the loop then waits again.
        if (r == 0 && timeoutMs >= 0 && Clock::now() >= deadline) {
            lastError_ = "no answer from Varkona";
            return std::nullopt;
        }
        if (r < 0) {
            // Nothing a retry would mend (no memory, a descriptor gone bad).
            lastError_ = std::string("cannot wait for Varkona: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (r == 0) {
            continue;
        }
        char buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            buffer_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        lastError_ = "Varkona closed the link";
        Disconnect();
        return std::nullopt;
    }
}

// Returns true when the line was an advise event and is now queued. A line that does not parse
// returns false without throwing.
bool LinkClient::TakeEvent(const std::string& line) {
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object() || TextField(j, "event") != "advise") {
        return false;
    }
    if (events_.size() >= kMaxEvents) {
        events_.pop_front();  // nobody reads them: keep the newest
    }
    events_.push_back({TextField(j, "topic"), TextField(j, "item"), TextField(j, "value")});
    return true;
}

bool LinkClient::Call(const std::string& request, std::string& replyLine, int timeoutMs) {
    if (fd_ < 0) {
        lastError_ = "not connected";
        return false;
    }
    json j = json::parse(request);
    const long id = nextId_++;
    j["id"] = id;
    const std::string line = Dump(j);
    std::size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line, so sent marks where to go on. MSG_NOSIGNAL turns a
        // vanished peer into an error return instead of a SIGPIPE that could end the program.
        const ssize_t n = send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            lastError_ = "Varkona closed the link";
            Disconnect();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        auto reply = ReadLine(timeoutMs);
        if (!reply) {
            return false;
        }
        if (TakeEvent(*reply)) {
            continue;
        }
        const json r = json::parse(*reply, nullptr, false);
        if (r.is_object()) {
            const auto rid = r.find("id");
            // If call 1 timed out and call 2 is waiting, an answer with id 1 is skipped here. A
            // reply without an id is accepted, since the server sends some errors, such as "too
            // many clients", without one.
            if (rid != r.end() && !(rid->is_number_integer() && rid->get<long>() == id)) {
                continue;  // a late answer to an earlier, timed-out call
            }
        }
        replyLine = *reply;
        return true;
    }
}

// Success needs a boolean true in "ok"; otherwise the server's error text becomes lastError_. Pass
// a null value for operations whose reply carries none.
bool LinkClient::Finish(const std::string& replyLine, std::string* value) {
    const json r = json::parse(replyLine, nullptr, false);
    if (!r.is_object()) {
        lastError_ = "garbled answer from Varkona";
        return false;
    }
    if (!TrueField(r, "ok")) {
        lastError_ = TextField(r, "error");
        if (lastError_.empty()) {
            lastError_ = "refused";
        }
        return false;
    }
    if (value != nullptr) {
        *value = TextField(r, "value");
    }
    return true;
}

bool LinkClient::Request(const std::string& topic, const std::string& item, std::string& value,
                         int timeoutMs) {
    std::string reply;
    return Call(Dump({{"op", "request"}, {"topic", topic}, {"item", item}}), reply, timeoutMs) &&
           Finish(reply, &value);
}

bool LinkClient::Poke(const std::string& topic, const std::string& item, const std::string& value,
                      int timeoutMs) {
    std::string reply;
    return Call(Dump({{"op", "poke"}, {"topic", topic}, {"item", item}, {"value", value}}), reply,
                timeoutMs) &&
           Finish(reply, nullptr);
}

bool LinkClient::Advise(const std::string& topic, const std::string& item, int timeoutMs) {
    std::string reply;
    return Call(Dump({{"op", "advise"}, {"topic", topic}, {"item", item}}), reply, timeoutMs) &&
           Finish(reply, nullptr);
}

bool LinkClient::Topics(std::vector<std::pair<std::string, std::string>>& pairs, int timeoutMs) {
    std::string reply;
    if (!Call(Dump({{"op", "connect"}}), reply, timeoutMs) || !Finish(reply, nullptr)) {
        return false;
    }
    pairs.clear();
    // Finish extracts only "value", so the reply is parsed again for its list. A reply without one
    // gives an empty list and still succeeds.
    const json r = json::parse(reply, nullptr, false);
    if (const auto list = r.find("pairs"); list != r.end() && list->is_array()) {
        for (const auto& p : *list) {
            if (p.is_object()) {
                pairs.emplace_back(TextField(p, "service"), TextField(p, "topic"));
            }
        }
    }
    return true;
}

// Queued events come first, even after the link has closed. Lines that are not advise events, such
// as the late answer to a timed-out call, are read and dropped.
std::optional<LinkEvent> LinkClient::NextEvent(int timeoutMs) {
    for (;;) {
        if (!events_.empty()) {
            LinkEvent e = std::move(events_.front());
            events_.pop_front();
            return e;
        }
        auto line = ReadLine(timeoutMs);
        if (!line) {
            return std::nullopt;
        }
        TakeEvent(*line);
    }
}

}  // namespace varkona
