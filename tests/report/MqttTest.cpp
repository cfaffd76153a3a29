/*
 * Checks three layers of the reporting code: broker URL parsing, the JSON texts, and live
 * publishing through a real mosquitto broker. In the broker test a separate Subscriber sees what
 * MqttPublisher sends, so results are judged from the receiving end. Messages arrive on the
 * library's network thread, which fills a mutex-guarded list, while the test thread polls copies
 * of it through WaitFor. The library has to be initialised before the first Subscriber is built.
 */
#include <mosquitto.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "report/MqttPublisher.h"
#include "report/ReportJson.h"
#include "support/LocalService.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using Clock = std::chrono::steady_clock;

// Polls every 20 ms and returns as soon as the condition holds, so a generous limit costs time
// only on failure. The last check after the deadline catches a change during the final sleep. The
// condition may run many times and should have no side effects.
bool WaitFor(int ms, const std::function<bool()>& done) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST(MqttUrl, Parses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* prefix;
    };
    // A missing port becomes 1883 and an empty path the prefix "varkona"; IPv6 brackets are
    // stripped from the host. Port 0, an empty port or host, a "#" wildcard and an empty topic
    // level are all refused.
    const Case cases[] = {
        {"mqtt://127.0.0.1:1883/varkona/shack", true, "127.0.0.1", 1883, "varkona/shack"},
        {"mqtt://broker.lan/", true, "broker.lan", 1883, "varkona"},
        {"mqtt://broker.lan", true, "broker.lan", 1883, "varkona"},
        {"mqtt://[::1]:1884/x", true, "::1", 1884, "x"},
        {"mqtt://host:0/x", false, "", 0, ""},
        {"mqtt://host:/x", false, "", 0, ""},
        {"mqtt:///x", false, "", 0, ""},
        {"mqtt://host/a/#", false, "", 0, ""},
        {"mqtt://host//x", false, "", 0, ""},
        {"http://host/x", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        const auto url = MqttUrl::Parse(c.text);
        EXPECT_EQ(url.has_value(), c.ok) << c.text;
        if (url) {
            EXPECT_EQ(url->host, c.host);
            EXPECT_EQ(url->port, c.port);
            EXPECT_EQ(url->prefix, c.prefix);
        }
    }
}

TEST(ReportJson, AlwaysValidJson) {
    BrokerDecode d;
    d.utc = 1797566400;
    d.rfHz = 14071000.4;
    d.audioHz = 1000.04;
    d.mode = "BPSK31";
    d.snrDb = 12.34;
    // A raw control byte and bytes that are not UTF-8 would each make the parse below throw, so
    // DecodeJson has to escape or replace them.
    d.text = "say \"hi\" \\ \x01 and \xff\xfe bytes";
    const auto j = nlohmann::json::parse(DecodeJson(d));
    EXPECT_EQ(j["time"], "2026-12-18T04:00:00Z");
    // Precision is cut on output: 14071000.4 Hz becomes 14071000, 1000.04 becomes 1000.0 and 12.34
    // dB becomes 12.3.
    EXPECT_EQ(j["rf"], 14071000);
    EXPECT_EQ(j["audio"], 1000.0);
    EXPECT_EQ(j["snr"], 12.3);
    EXPECT_FALSE(j.contains("call"));
    // rfind from position 0 is a prefix test; what stands in for the two invalid bytes is left
    // open.
    EXPECT_EQ(j["text"].get<std::string>().rfind("say \"hi\" \\ \x01 and ", 0), 0u);

    BrokerHeard h;
    h.call = "K1ABC";
    h.mode = "QPSK31";
    h.cq = true;
    const auto k = nlohmann::json::parse(HeardJson(h));
    // An unset frequency is written as null, whereas the unset call above is left out. The object
    // is const, so operator[] cannot add a missing key and "rf" must really be there.
    EXPECT_TRUE(k["rf"].is_null());
    EXPECT_EQ(k["call"], "K1ABC");
    EXPECT_EQ(k["cq"], true);
}

// A subscriber to PREFIX/# on a broker, collecting what arrives.
class Subscriber {
public:
    Subscriber(int port, std::string topic) : topic_(std::move(topic)) {
        // The null id lets the library make one up, which needs the clean session flag. Both
        // callbacks get this pointer back as obj, so the object must stay at one address.
        m_ = mosquitto_new(nullptr, true, this);
        // Subscribing waits for the broker's acceptance, and happens again after each reconnect
        // because a clean session keeps no subscriptions.
        mosquitto_connect_callback_set(m_, [](mosquitto* m, void* obj, int rc) {
            if (rc == 0) {
                mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(obj)->topic_.c_str(), 1);
            }
        });
        mosquitto_message_callback_set(m_, [](mosquitto*, void* obj, const mosquitto_message* msg) {
            auto* self = static_cast<Subscriber*>(obj);
            std::lock_guard lock(self->mutex_);
            // The library frees the message once the callback returns, and the payload has no
            // terminating zero, hence the copy by length.
            self->got_.emplace_back(msg->topic,
                                    std::string(static_cast<const char*>(msg->payload),
                                                static_cast<std::size_t>(msg->payloadlen)));
        });
        mosquitto_reconnect_delay_set(m_, 1, 1, false);
        mosquitto_connect(m_, "127.0.0.1", port, 30);
        mosquitto_loop_start(m_);
    }
    // The network thread has to end before the client and the members its callbacks use are
    // destroyed.
    ~Subscriber() {
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, true);
        mosquitto_destroy(m_);
    }
    // Returns a copy so that callers can loop over it without holding the lock against the network
    // thread.
    std::vector<std::pair<std::string, std::string>> Got() {
        std::lock_guard lock(mutex_);
        return got_;
    }
    std::size_t Count(const std::string& topic) {
        std::size_t n = 0;
        for (const auto& [t, p] : Got()) {
            n += t == topic ? 1 : 0;
        }
        return n;
    }
    // Gives an empty string when nothing has arrived on the topic, so a comparison with a real
    // payload simply keeps waiting.
    std::string Last(const std::string& topic) {
        std::string last;
        for (const auto& [t, p] : Got()) {
            if (t == topic) {
                last = p;
            }
        }
        return last;
    }

private:
    std::string topic_;
    mosquitto* m_ = nullptr;
    std::mutex mutex_;
    // In order of arrival, which Last relies on; guarded by mutex_.
    std::vector<std::pair<std::string, std::string>> got_;
};

// Against a real broker that is stopped and started again: publishing never
// waits on it, the queue stays bounded (oldest dropped and counted), and
// messages flow again once it is back; the status is "online" while
// connected and "offline" after a clean stop.
TEST(MqttPublisher, SurvivesTheBrokerGoingAway) {
    VARKONA_REQUIRE_PROGRAM("mosquitto");
    test::TempDir dir;
    test::Mosquitto broker(dir.Path().string());
    ASSERT_TRUE(broker.Running());
    mosquitto_lib_init();
    auto sub = std::make_unique<Subscriber>(broker.Port(), "shack/#");
    auto url = MqttUrl::Parse("mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "/shack");
    ASSERT_TRUE(url);
    {
        // The inner scope destroys the publisher while the subscriber still listens, so the
        // "offline" status can be seen afterwards.
        MqttPublisher pub(*url, "varkona-test");
        ASSERT_TRUE(WaitFor(5000, [&] { return pub.Connected(); })) << pub.LastError();
        EXPECT_TRUE(WaitFor(3000, [&] { return sub->Last("shack/status") == "online"; }));
        for (int i = 0; i < 50; ++i) {
            pub.Publish("decode", "{\"n\": " + std::to_string(i) + "}");
        }
        EXPECT_TRUE(WaitFor(5000, [&] { return sub->Count("shack/decode") == 50; }));

        broker.Stop();
        // The burst must not start until the loss is noticed, or part of it could still go out
        // instead of filling the queue.
        EXPECT_TRUE(WaitFor(5000, [&] { return !pub.Connected(); }));
        const auto t0 = Clock::now();
        // With nothing draining, 500 messages more than the queue holds means at least 500 drops.
        const std::size_t burst = MqttPublisher::kMaxQueued + 500;
        for (std::size_t i = 0; i < burst; ++i) {
            pub.Publish("decode", "{\"while\": \"away\"}");
        }
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
        EXPECT_GE(pub.Dropped(), 500u);
        EXPECT_NE(pub.StatusText().find("dropped"), std::string::npos);

        ASSERT_TRUE(broker.Start());
        // A fresh subscriber starts with an empty list, so the "online" seen next cannot be left
        // over from before the stop.
        sub = std::make_unique<Subscriber>(broker.Port(), "shack/#");
        EXPECT_TRUE(WaitFor(15000, [&] { return pub.Connected(); })) << pub.LastError();
        EXPECT_TRUE(WaitFor(3000, [&] { return sub->Last("shack/status") == "online"; }));
        pub.Publish("decode", "{\"back\": true}");
        // Looks at the last message, not a count, since queued "away" messages may arrive ahead of
        // it.
        EXPECT_TRUE(WaitFor(5000, [&] { return sub->Last("shack/decode") == "{\"back\": true}"; }));
    }
    EXPECT_TRUE(WaitFor(3000, [&] { return sub->Last("shack/status") == "offline"; }));
}

}  // namespace
}  // namespace varkona
