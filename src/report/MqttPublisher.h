#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace varkona {

// mqtt://HOST[:PORT]/PREFIX (port 1883 when left out; the prefix may hold
// slashes but no wildcard and is never empty: "varkona" when left out).
struct MqttUrl {
    std::string host;
    int port = 1883;
    std::string prefix = "varkona";
    static std::optional<MqttUrl> Parse(const std::string& text);
    std::string Text() const;
};

// Publishes to an MQTT broker through libmosquitto on its own thread:
// PREFIX/status is "online" (retained) once connected, with a last will of
// "offline" (retained) for when the connection breaks, and "offline" again at
// a clean stop. A broker that is away is tried again with a growing pause
// (0.5 s doubling to 10 s). What waits to go sits in a bounded queue: when it
// is full the oldest message is dropped and counted, so a dead broker never
// grows memory or holds up the caller.
class MqttPublisher {
public:
    static constexpr std::size_t kMaxQueued = 2000;

    MqttPublisher(MqttUrl url, std::string clientId);
    // Waits up to two seconds for what is queued to go (not at all when the
    // broker is known to be away), says "offline" and disconnects.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Queues `payload` for PREFIX/`subtopic` (QoS 0, not retained).
    void Publish(const std::string& subtopic, std::string payload);

    bool Connected() const;
    std::uint64_t Published() const;
    std::uint64_t Dropped() const;
    std::string LastError() const;
    // "MQTT: connected, 120 sent" / "MQTT: no broker (...)", with ", N dropped".
    std::string StatusText() const;
    const MqttUrl& Url() const { return url_; }

private:
    struct Message {
        std::string topic;
        std::string payload;
    };
    void Run();

    MqttUrl url_;
    std::string clientId_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Message> queue_;
    bool stop_ = false;
    bool connected_ = false;
    std::uint64_t published_ = 0;
    std::uint64_t dropped_ = 0;
    std::string error_;
    std::thread worker_;
};

}  // namespace varkona
