// The program link's client side (varkona-link, kamrig): any bytes a server
// sends back. The client must end every call with an answer or an error,
// never crash or throw, and never hold more than its line limit.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "rig/LinkClient.h"

namespace {

using namespace varkona;

constexpr std::size_t kMaxLine = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t call = data[0];
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        std::abort();
    }
    // The server's part: everything at once, then the end of the stream (its
    // receiving side stays open, so the client's request goes through).
    std::size_t done = 1;
    while (done < size) {
        const ssize_t n = ::send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) {
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);

    LinkClient client;
    client.SetMaxLine(kMaxLine);
    client.Adopt(fds[0]);
    std::string value;
    bool ok = false;
    // Choice 4 makes no call: the client only takes the events the server
    // sends of its own accord (kamrig between its calls).
    const bool calls = call % 5 != 4;
    switch (call % 5) {
        case 0:
            ok = client.Request("CAT", "Khz", value, 100);
            break;
        case 1:
            ok = client.Poke("QSO", "Name", "Bob", 100);
            break;
        case 2:
            ok = client.Advise("CAT", "Ptt", 100);
            break;
        case 3: {
            std::vector<std::pair<std::string, std::string>> pairs;
            ok = client.Topics(pairs, 100);
            break;
        }
        default:
            break;
    }
    if (calls) {
        fuzz::Check(ok || !client.LastError().empty(), "a failed call says why");
    }
    // What kamrig does next: take every event that came.
    for (int i = 0; i < 100000; ++i) {
        const auto event = client.NextEvent(0);
        if (!event) {
            break;
        }
        fuzz::Check(event->value.size() <= kMaxLine, "an event fits in one line");
    }
    // Once the events are taken the stream has ended: the client says so.
    fuzz::Check(!client.NextEvent(0).has_value(), "no events after the end");
    fuzz::Check(!client.LastError().empty(), "the end of the stream is said");
    ::close(fds[1]);
    return 0;
}
