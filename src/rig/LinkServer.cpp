/*
 * Serves the registry's topics and items to local clients over a Unix socket and a loopback TCP
 * port, one JSON object per line. Step does the work without blocking: it takes ready events from
 * epoll, accepts clients, reads lines and passes them to HandleLine, which asks the registry and
 * sends a reply. Replies and advise events go through Send into a per-client output buffer that
 * WriteTo empties. Drop only marks a client dead; Sweep later closes and frees it, so references
 * to it stay valid in between. Step must be called repeatedly, since the timeouts are checked
 * there too.
 */
#include "rig/LinkServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace varkona {

using json = nlohmann::json;

namespace {

// 64 KiB is 16 full reads of 4096 bytes; whatever remains makes epoll report the socket again at
// the next Step.
constexpr std::size_t kReadBudget = 64 * 1024;  // per client and Step, so one client cannot hog
constexpr int kMaxEvents = 64;

std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string ErrnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

const char* StatusText(LinkRegistry::Status s) {
    switch (s) {
        case LinkRegistry::Status::kOk:
            return "ok";
        case LinkRegistry::Status::kUnknownTopic:
            return "unknown topic";
        case LinkRegistry::Status::kUnknownItem:
            return "unknown item";
        case LinkRegistry::Status::kNoData:
            return "no data in that format";
        case LinkRegistry::Status::kNotHandled:
            return "not handled";
        case LinkRegistry::Status::kReadOnly:
            return "read only";
        case LinkRegistry::Status::kRefused:
            return "refused";
    }
    return "not handled";
}

// The text of a request's top-level "id" when it is a number that does not fit
// a 64-bit integer: parsed, it would turn into floating point and come back
// changed, so the answer repeats the digits as they were sent.
class RawIdFinder : public nlohmann::json_sax<json> {
public:
    std::optional<std::string> raw;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    // The parser calls this for fractions and for integers too large for 64 bits, with the digits
    // as written in text. Only a value at depth 1 directly after the key "id" counts, so an id
    // inside a nested object is ignored.
    bool number_float(number_float_t, const string_t& text) override {
        if (depth_ == 1 && idNext_) {
            raw = text;
        }
        return Value();
    }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        Value();
        ++depth_;
        return true;
    }
    // Set for the one value that follows; Value clears it again, so an array or object as id does
    // not leave the mark standing.
    bool key(string_t& name) override {
        idNext_ = depth_ == 1 && name == "id";
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool Value() {
        idNext_ = false;
        return true;
    }
    int depth_ = 0;
    bool idNext_ = false;
};

// Stands in the reply for an id whose digits are put back after dumping.
// Found as `"id":"raw-id"`, which a text value can never hold unescaped.
constexpr const char* kRawIdMark = "raw-id";

std::optional<std::string> StringField(const json& j, const char* name) {
    const auto it = j.find(name);
    if (it == j.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

// One connection. It has no destructor of its own, so once the client is in the list its
// descriptor is closed by Sweep and nowhere else.
struct LinkServer::Client {
    int fd = -1;
    bool unixSocket = true;
    bool dead = false;
    // Set when no more requests are to be handled; the client is dropped once out is empty.
    bool closeWhenFlushed = false;
    std::string in;
    std::string out;
    // When the text in the input buffer began to wait for its newline.
    std::optional<std::chrono::steady_clock::time_point> partialSince;
    // Starts at the connect time, so a client that never sends a request can also time out and be
    // ranked by MakeRoom.
    std::chrono::steady_clock::time_point lastRequest = std::chrono::steady_clock::now();
    bool spoken = false;  // has sent a request
    // After "line too long": what the client still sends is read and thrown
    // away until it closes (so it reads the answer instead of a reset), for
    // at most partialLineTimeoutMs.
    bool draining = false;
    bool shutWrite = false;
    std::chrono::steady_clock::time_point drainSince;
    std::set<std::pair<std::string, std::string>> links;  // canonical (topic, item)
    std::uint32_t interest = 0;
};

LinkServer::LinkServer(LinkRegistry& registry) : LinkServer(registry, Limits{}) {}

LinkServer::LinkServer(LinkRegistry& registry, Limits limits)
    : registry_(registry), limits_(limits) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    // A slow tick ends lines that were started and never finished.
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (epoll_ >= 0 && timer_ >= 0) {
        itimerspec spec = {};
        spec.it_interval.tv_sec = 1;
        spec.it_value.tv_sec = 1;
        timerfd_settime(timer_, 0, &spec, nullptr);
        epoll_event ev = {};
        ev.events = EPOLLIN;
        ev.data.fd = timer_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &ev);
    }
    // The registry holds one sink, so this replaces an earlier one. The lambda keeps a pointer to
    // this server, so the destructor must clear it, and the registry must outlive the server.
    registry_.SetAdviseSink([this](const std::string& topic, const std::string& item,
                                   const std::string& value) { Advise(topic, item, value); });
}

LinkServer::~LinkServer() {
    Stop();
    registry_.SetAdviseSink(nullptr);
    if (timer_ >= 0) {
        close(timer_);
    }
    if (epoll_ >= 0) {
        close(epoll_);
    }
}

bool LinkServer::ListenUnix(const std::filesystem::path& path) {
    if (epoll_ < 0) {
        lastError_ = "cannot create the event queue";
        return false;
    }
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.empty() || p.size() >= sizeof addr.sun_path) {
        lastError_ = "socket path too long: " + p;
        return false;
    }
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);

    // Another server on that path? Leave it alone.
    struct stat st = {};
    // lstat does not follow a symbolic link, so a link at that path is refused as not being a
    // socket and its target is left alone.
    if (lstat(p.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            lastError_ = p + " exists and is not a socket";
            return false;
        }
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A successful connect proves that somebody listens. A socket file left by a program that
        // has ended refuses the connection and is unlinked, since bind fails on a path that
        // exists.
        const bool live =
            probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) {
            close(probe);
        }
        if (live) {
            lastError_ = "another program already serves " + p;
            return false;
        }
        unlink(p.c_str());
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = ErrnoText("socket");
        return false;
    }
    // Mask 0177 takes 0777 down to 0600, so bind creates the file without access for other users.
    // The umask belongs to the whole process and is put back at once.
    const mode_t old = umask(0177);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || chmod(p.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        lastError_ = ErrnoText(p.c_str());
        close(fd);
        return false;
    }
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    unixListener_ = fd;
    socketPath_ = path;
    return true;
}

bool LinkServer::ListenTcp(std::uint16_t port) {
    if (epoll_ < 0) {
        lastError_ = "cannot create the event queue";
        return false;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = ErrnoText("socket");
        return false;
    }
    // Lets the port be bound again while old connections are still in TIME_WAIT.
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        lastError_ = ErrnoText("127.0.0.1");
        close(fd);
        return false;
    }
    // With port 0 the kernel picks a free port; getsockname wrote it into addr, so tcpPort_ holds
    // the real number.
    tcpPort_ = ntohs(addr.sin_port);
    epoll_event ev = {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
    tcpListener_ = fd;
    return true;
}

void LinkServer::StopTcp() {
    for (auto& c : clients_) {
        if (!c->unixSocket) {
            Drop(*c);
        }
    }
    Sweep();
    if (tcpListener_ >= 0) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, tcpListener_, nullptr);
        close(tcpListener_);
        tcpListener_ = -1;
    }
    tcpPort_ = 0;
}

void LinkServer::Stop() {
    for (auto& c : clients_) {
        Drop(*c);
    }
    Sweep();
    for (int* fd : {&unixListener_, &tcpListener_}) {
        if (*fd >= 0) {
            epoll_ctl(epoll_, EPOLL_CTL_DEL, *fd, nullptr);
            close(*fd);
            *fd = -1;
        }
    }
    if (!socketPath_.empty()) {
        unlink(socketPath_.c_str());
        socketPath_.clear();
    }
}

// Dead clients not yet swept do not count, so a place freed by MakeRoom is usable at once.
std::size_t LinkServer::ClientCount() const {
    return static_cast<std::size_t>(
        std::count_if(clients_.begin(), clients_.end(), [](const auto& c) { return !c->dead; }));
}

void LinkServer::Step() {
    if (epoll_ < 0) {
        return;
    }
    epoll_event events[kMaxEvents];
    // Timeout 0 returns at once with what is ready. Descriptors beyond the 64 slots are reported
    // by a later Step, because epoll is used level-triggered.
    const int n = epoll_wait(epoll_, events, kMaxEvents, 0);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == timer_) {
            std::uint64_t ticks = 0;
            // The expiry count must be read, or the timer would stay readable and report itself at
            // every Step.
            [[maybe_unused]] const auto r = read(timer_, &ticks, sizeof ticks);
            CheckStaleLines();
            continue;
        }
        if (fd == unixListener_ || fd == tcpListener_) {
            Accept(fd, fd == unixListener_);
            continue;
        }
        // An earlier event in this batch may have dropped the client. Its descriptor stays open
        // until Sweep, so the number cannot already belong to a new client.
        auto it = std::find_if(clients_.begin(), clients_.end(),
                               [fd](const auto& c) { return c->fd == fd && !c->dead; });
        if (it == clients_.end()) {
            continue;
        }
        Client& c = **it;
        // Hang-ups and errors are read as well: recv then returns the remaining data, the end of
        // the stream or the error, and ReadFrom acts on it.
        if ((events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
            ReadFrom(c);
        }
        if (!c.dead && (events[i].events & EPOLLOUT) != 0) {
            WriteTo(c);
        }
    }
    Sweep();
}

void LinkServer::Accept(int listener, bool unixSocket) {
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;  // EAGAIN, or a connection that died while queued
        }
        if (unixSocket) {
            // The socket file is 0600 already; check the peer anyway, so a
            // socket passed on or re-permissioned still refuses other users.
            ucred cred = {};
            socklen_t len = sizeof cred;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
                cred.uid != geteuid()) {
                close(fd);
                continue;
            }
        }
        // With maxClients reached, MakeRoom first tries to drop a silent client. If none
        // qualifies, the newcomer gets a refusal with a single send whose result is ignored, since
        // the socket is closed anyway.
        if (ClientCount() >= limits_.maxClients && !MakeRoom()) {
            const std::string refusal = Dump({{"ok", false}, {"error", "too many clients"}});
            [[maybe_unused]] const auto r = send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->unixSocket = unixSocket;
        client->interest = EPOLLIN;
        epoll_event ev = {};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            close(fd);
            continue;
        }
        clients_.push_back(std::move(client));
    }
}

// Reads until the socket has no more, the budget is used up or the client ends, and handles each
// complete line. For example, "ab", a newline and "cd" give the line "ab" (start 0, newline at 2);
// start moves to 3, and erase leaves "cd" for the next read.
void LinkServer::ReadFrom(Client& c) {
    char buf[4096];
    std::size_t taken = 0;
    bool eof = false;
    while (taken < kReadBudget && !c.dead) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            if (c.draining) {
                continue;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t nl; (nl = c.in.find('\n', start)) != std::string::npos;
                 start = nl + 1) {
                std::string line = c.in.substr(start, nl - start);
                if (line.size() > limits_.maxLine) {
                    StartDraining(c);
                    break;
                }
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                HandleLine(c, line);
                // Handling a line sends replies and may drop the client, for example when its
                // output limit is passed; the remaining lines are then left unhandled.
                if (c.dead || c.closeWhenFlushed) {
                    break;
                }
            }
            if (c.dead) {
                return;
            }
            if (c.draining) {
                continue;
            }
            if (c.closeWhenFlushed) {
                c.in.clear();
                break;
            }
            c.in.erase(0, start);
            if (c.in.size() > limits_.maxLine) {
                StartDraining(c);
                continue;
            }
            if (c.in.empty()) {
                c.partialSince.reset();
            } else if (!c.partialSince) {
                // Set only if not already running, so a client that trickles single bytes does not
                // extend its time.
                c.partialSince = std::chrono::steady_clock::now();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            eof = true;
        }
        break;
    }
    if (c.dead) {
        return;
    }
    if (eof) {
        // A last line without its newline still counts.
        if (!c.in.empty() && !c.closeWhenFlushed && !c.draining) {
            std::string line;
            line.swap(c.in);
            HandleLine(c, line);
        }
        // A client may close only its sending side and still read, so pending answers go out
        // before the drop.
        c.closeWhenFlushed = true;
    }
    if (c.closeWhenFlushed) {
        if (eof) {
            // Nothing more will come; stop watching for input.
            c.interest &= ~static_cast<std::uint32_t>(EPOLLIN);
        }
        WriteTo(c);
        if (!c.dead && c.out.empty()) {
            Drop(c);
        }
    }
}

// Links are cleared so that no advise event follows the answer; WriteTo shuts down the sending
// side once the answer is out.
void LinkServer::StartDraining(Client& c) {
    Send(c, Dump({{"ok", false}, {"error", "line too long"}}));
    c.in.clear();
    c.partialSince.reset();
    c.links.clear();
    c.draining = true;
    c.drainSince = std::chrono::steady_clock::now();
    WriteTo(c);
}

// Sends as much as the socket takes now. On EAGAIN the rest stays in out, and UpdateInterest asks
// for EPOLLOUT so that a later Step goes on.
void LinkServer::WriteTo(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        Drop(c);  // the peer is gone
        return;
    }
    if (c.out.empty() && c.closeWhenFlushed) {
        Drop(c);
        return;
    }
    if (c.out.empty() && c.draining && !c.shutWrite) {
        // The answer is out; the client reads it, then the end of the stream.
        shutdown(c.fd, SHUT_WR);
        c.shutWrite = true;
    }
    UpdateInterest(c);
}

void LinkServer::UpdateInterest(Client& c) {
    std::uint32_t want = c.closeWhenFlushed ? 0 : static_cast<std::uint32_t>(EPOLLIN);
    // A socket is usually writable, so EPOLLOUT is asked for only while output waits; otherwise it
    // would be reported at nearly every Step.
    if (!c.out.empty()) {
        want |= EPOLLOUT;
    }
    if (want != c.interest) {
        epoll_event ev = {};
        ev.events = want;
        ev.data.fd = c.fd;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
        c.interest = want;
    }
}

void LinkServer::Send(Client& c, const std::string& line) {
    if (c.dead) {
        return;
    }
    // Pending and new text are limited together: with 90 bytes pending and a limit of 100, a line
    // of 11 drops the client.
    if (c.out.size() + line.size() > limits_.maxPendingOutput) {
        Drop(c);  // it does not read what it asked for
        return;
    }
    const bool wasEmpty = c.out.empty();
    c.out += line;
    // Text already waiting is sent by a later WriteTo, and appending behind it keeps the order of
    // the lines.
    if (wasEmpty) {
        WriteTo(c);
    }
}

// The registry passes canonical names, which is why links stores those: the set compares exactly.
// Send may drop a client in this loop, but only by marking it, so the iteration stays valid.
void LinkServer::Advise(const std::string& topic, const std::string& item,
                        const std::string& value) {
    const auto key = std::make_pair(topic, item);
    std::string line;
    for (auto& c : clients_) {
        if (c->dead || c->links.count(key) == 0) {
            continue;
        }
        if (line.empty()) {
            line = Dump({{"event", "advise"}, {"topic", topic}, {"item", item}, {"value", value}});
        }
        Send(*c, line);
    }
}

void LinkServer::HandleLine(Client& c, const std::string& line) {
    if (line.empty()) {
        return;
    }
    c.spoken = true;
    c.lastRequest = std::chrono::steady_clock::now();
    const json request = json::parse(line, nullptr, false);
    json reply = json::object();
    if (request.is_discarded() || !request.is_object()) {
        reply["ok"] = false;
        reply["error"] = "malformed request";
        Send(c, Dump(reply));
        return;
    }
    std::optional<std::string> rawId;
    if (const auto id = request.find("id"); id != request.end()) {
        reply["id"] = *id;
        // The id 18446744073709551616 (2 to the 64th) parses as the floating-point value
        // 1.8446744073709552e+19. The line is parsed again to catch the digits, and the send
        // lambda puts them in place of the mark.
        if (id->is_number_float()) {
            RawIdFinder finder;
            json::sax_parse(line, &finder);
            if (finder.raw) {
                rawId = finder.raw;
                reply["id"] = kRawIdMark;
            }
        }
    }
    // Every answer to this request goes out through here.
    auto send = [&] {
        std::string text = Dump(reply);
        if (rawId) {
            const std::string mark = std::string("\"id\":\"") + kRawIdMark + "\"";
            if (const auto at = text.find(mark); at != std::string::npos) {
                text.replace(at, mark.size(), "\"id\":" + *rawId);
            }
        }
        Send(c, text);
    };
    const auto op = StringField(request, "op");
    const auto topic = StringField(request, "topic");
    const auto item = StringField(request, "item");
    const std::string format = StringField(request, "format").value_or(std::string("TEXT"));
    auto fail = [&](const std::string& error) {
        reply["ok"] = false;
        reply["error"] = error;
        send();
    };
    if (!op) {
        return fail("missing op");
    }
    const bool needsItem =
        *op == "request" || *op == "poke" || *op == "advise" || *op == "unadvise";
    if (needsItem && (!topic || !item)) {
        return fail("missing topic or item");
    }

    LinkRegistry::Status status = LinkRegistry::Status::kOk;
    if (*op == "connect") {
        const auto service = StringField(request, "service");
        const auto pairs = registry_.Connectable(service, topic);
        // With both names given the client asks about one pair, and "ok" is the answer; otherwise
        // the reply lists the pairs that fit. If both are wrong, the error names the topic.
        if (service && topic) {
            if (pairs.empty()) {
                return fail(registry_.HasTopic(*topic) ? "unknown service" : "unknown topic");
            }
        } else {
            json list = json::array();
            for (const auto& [s, t] : pairs) {
                list.push_back({{"service", s}, {"topic", t}});
            }
            reply["pairs"] = list;
        }
    } else if (*op == "request") {
        std::string value;
        status = registry_.Request(*topic, *item, format, value);
        if (status == LinkRegistry::Status::kOk) {
            reply["value"] = value;
        }
    } else if (*op == "poke") {
        const auto value = StringField(request, "value");
        if (!value) {
            return fail("missing value");
        }
        std::string refusal;
        // The registry calls Advise from inside Poke, so a client that follows the item gets the
        // event before its reply. That event may also overrun the client's output limit and drop
        // it, hence the check afterwards.
        status = registry_.Poke(*topic, *item, format, *value, &refusal);
        if (c.dead) {
            return;
        }
        if (status == LinkRegistry::Status::kRefused && !refusal.empty()) {
            return fail("refused: " + refusal);
        }
    } else if (*op == "advise") {
        status = registry_.CheckAdvise(*topic, *item, format);
        if (status == LinkRegistry::Status::kOk) {
            // Both names are present because CheckAdvise just found them. "cat" is stored as "CAT"
            // if the topic was created so, and a repeated advise adds nothing to the set.
            c.links.emplace(*registry_.TopicName(*topic), *registry_.ItemName(*topic, *item));
        }
    } else if (*op == "unadvise") {
        status = registry_.CheckAdvise(*topic, *item, format);
        if (status == LinkRegistry::Status::kOk) {
            c.links.erase({*registry_.TopicName(*topic), *registry_.ItemName(*topic, *item)});
        }
    } else if (*op == "execute") {
        status = LinkRegistry::Status::kNotHandled;  // no topic takes commands
    } else {
        return fail("unknown op");
    }
    if (status != LinkRegistry::Status::kOk) {
        return fail(StatusText(status));
    }
    reply["ok"] = true;
    send();
}

// Picks the longest-connected client that has had no request handled, has no links and holds no
// unfinished text. Its lastRequest is still the connect time, so the smallest value is the oldest.
bool LinkServer::MakeRoom() {
    Client* silent = nullptr;
    for (auto& c : clients_) {
        if (!c->dead && !c->spoken && c->links.empty() && c->in.empty() &&
            (silent == nullptr || c->lastRequest < silent->lastRequest)) {
            silent = c.get();
        }
    }
    if (silent == nullptr) {
        return false;
    }
    Drop(*silent);
    return true;
}

void LinkServer::CheckStaleLines() {
    const auto now = std::chrono::steady_clock::now();
    for (auto& c : clients_) {
        // A draining client has had its answer, so no further text is sent and only its time is
        // watched.
        if (!c->dead && c->draining) {
            if (now - c->drainSince > std::chrono::milliseconds(limits_.partialLineTimeoutMs)) {
                Drop(*c);
            }
            continue;
        }
        // Clients with links may stay silent for as long as they like, and an idleTimeoutMs of 0
        // turns this limit off. An unfinished line is left to the next check.
        if (!c->dead && !c->closeWhenFlushed && limits_.idleTimeoutMs > 0 && c->links.empty() &&
            !c->partialSince &&
            now - c->lastRequest > std::chrono::milliseconds(limits_.idleTimeoutMs)) {
            Send(*c, Dump({{"ok", false}, {"error", "idle timeout"}}));
            c->closeWhenFlushed = true;
            // Needed because Send may have emptied the buffer before the flag was set; this call
            // then drops the client.
            WriteTo(*c);
            continue;
        }
        if (!c->dead && c->partialSince &&
            now - *c->partialSince > std::chrono::milliseconds(limits_.partialLineTimeoutMs)) {
            c->in.clear();
            c->partialSince.reset();
            Send(*c, Dump({{"ok", false}, {"error", "incomplete line"}}));
            c->closeWhenFlushed = true;
            WriteTo(*c);
        }
    }
}

// May be called repeatedly. It only marks the client and stops its events, because callers up the
// stack may still hold references to it.
void LinkServer::Drop(Client& c) {
    if (c.dead) {
        return;
    }
    c.dead = true;
    c.links.clear();
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
}

// Frees dead clients, so no reference to one may be in use. remove_if tests each element once, so
// each descriptor is closed once.
void LinkServer::Sweep() {
    clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                  [](const auto& c) {
                                      if (c->dead) {
                                          close(c->fd);
                                      }
                                      return c->dead;
                                  }),
                   clients_.end());
}

}  // namespace varkona
