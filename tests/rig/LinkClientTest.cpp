#include "rig/LinkClient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace varkona {
namespace {

// A server that answers the first request line with the bytes it was given,
// then closes: a stand-in for a broken or hostile program on the link socket.
// Unless told to send at once, it waits for the request so that it never
// closes before the client has sent it (the client would then see a closed
// link, not the answer).
class CannedServer {
public:
    CannedServer(const std::filesystem::path& path, std::string answer, bool atOnce = false)
        : path_(path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 1);
        thread_ = std::thread([this, answer = std::move(answer), atOnce] {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            char c = 0;
            while (!atOnce && recv(fd, &c, 1, 0) == 1 && c != '\n') {
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n =
                    send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
            close(fd);
        });
    }
    ~CannedServer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

private:
    std::filesystem::path path_;
    int listener_ = -1;
    std::thread thread_;
};

TEST(LinkClient, GarbledOrEndlessAnswersAreErrorsNotCrashes) {
    const test::TempDir dir;
    struct Case {
        const char* name;
        std::string answer;
        const char* error;
    };
    const Case cases[] = {
        {"no line end, ever", std::string(3 << 20, 'x'),
         "answer from Varkona too long (over 1048576 bytes in one line)"},
        {"wrong types",
         R"({"ok":"yes","error":5,"value":[1]})"
         "\n",
         "refused"},
        {"wrong event types",
         R"({"event":"advise","topic":1,"item":{},"value":null})"
         "\n"
         R"({"id":1,"ok":false,"error":"unknown item"})"
         "\n",
         "unknown item"},
        {"not JSON", "\x01\x02\xff\n", "garbled answer from Varkona"},
        {"nothing", "", "Varkona closed the link"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.Path() / ("s" + std::to_string(n++));
        CannedServer server(path, c.answer);
        LinkClient client;
        ASSERT_TRUE(client.ConnectUnix(path.string()));
        std::string value;
        EXPECT_FALSE(client.Request("CAT", "Khz", value, 5000));
        EXPECT_EQ(client.LastError(), c.error);
        // An event that came with it is kept with empty fields, never thrown at.
        while (auto e = client.NextEvent(0)) {
            EXPECT_EQ(e->topic, "");
        }
    }
}

// Events a server sends of its own accord are taken without any call, a
// garbled line among them is passed over, and the end of the stream is said;
// a call made after it fails with its reason.
TEST(LinkClient, EventsWithoutACallThenTheEndOfTheStream) {
    const test::TempDir dir;
    const auto path = dir.Path() / "s";
    CannedServer server(path,
                        R"({"event":"advise","topic":"CAT","item":"Ptt","value":"1"})"
                        "\n"
                        R"(,"item":"Ptt","value":"advise","topic":"CAT","value":"4"})"
                        "\n"
                        R"({"event":"advise","topic":"CAT","item":"Khz","value":"7035.0"})"
                        "\n",
                        true);
    LinkClient client;
    ASSERT_TRUE(client.ConnectUnix(path.string()));
    const auto first = client.NextEvent(5000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->item + "=" + first->value, "Ptt=1");
    const auto second = client.NextEvent(5000);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->item + "=" + second->value, "Khz=7035.0");
    EXPECT_FALSE(client.NextEvent(5000).has_value());
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.LastError(), "Varkona closed the link");
    std::string value;
    EXPECT_FALSE(client.Request("CAT", "Khz", value, 100));
    EXPECT_EQ(client.LastError(), "not connected");
}

}  // namespace
}  // namespace varkona
