/*
 * Parses and prints broker URLs, and runs the worker thread that carries queued messages to the
 * broker. Publish appends to queue_; Run, started by the constructor, owns the libmosquitto
 * handle, connects, serves the socket and empties the queue in batches. The counters, connected_,
 * error_ and stop_ are shared under mutex_, which Run lets go of around its calls into
 * libmosquitto. The destructor waits on drained_, sets stop_, wakes the worker and joins it.
 */
#include "report/MqttPublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <chrono>

namespace varkona {

namespace {

using Clock = std::chrono::steady_clock;

// libmosquitto's one-time set-up, done once for the whole program.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

std::optional<MqttUrl> MqttUrl::Parse(const std::string& text) {
    constexpr std::string_view kScheme = "mqtt://";
    if (text.rfind(kScheme, 0) != 0) {
        return std::nullopt;
    }
    std::string rest = text.substr(kScheme.size());
    MqttUrl url;
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) {
        std::string prefix = rest.substr(slash + 1);
        while (!prefix.empty() && prefix.back() == '/') {
            prefix.pop_back();
        }
        // A path of slashes alone trims down to nothing and leaves the default, so the prefix is
        // never empty and front() below has a character to read.
        if (!prefix.empty()) {
            url.prefix = prefix;
        }
    }
    if (url.prefix.find_first_of("#+") != std::string::npos || url.prefix.front() == '/') {
        return std::nullopt;
    }
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) {
            return std::nullopt;
        }
        url.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return std::nullopt;
            }
            port = authority.substr(close + 2);
        }
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits into host "fe80" and port
        // ":1", which the digit check refuses.
        const auto colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
            if (port.empty()) {
                return std::nullopt;
            }
        }
    }
    if (url.host.empty()) {
        return std::nullopt;
    }
    if (!port.empty()) {
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        url.port = std::stoi(port);
        if (url.port < 1 || url.port > 65535) {
            return std::nullopt;
        }
    }
    return url;
}

std::string MqttUrl::Text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return "mqtt://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" + prefix;
}

MqttPublisher::MqttPublisher(MqttUrl url, std::string clientId)
    : url_(std::move(url)), clientId_(std::move(clientId)) {
    InitLibrary();
    worker_ = std::thread([this] { Run(); });
}

MqttPublisher::~MqttPublisher() {
    {
        std::unique_lock lock(mutex_);
        // A broker that has not answered yet gets its chance; one known to be
        // away holds nothing up.
        drained_.wait_for(lock, std::chrono::seconds(2),
                          [this] { return queue_.empty() || (!connected_ && !error_.empty()); });
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

// Nothing is notified: wake_ waits only for stop_, and a connected worker looks at the queue again
// after a mosquitto_loop turn, which waits 50 ms at most for the socket. With 2000 messages
// waiting, the next one pushes out the oldest.
void MqttPublisher::Publish(const std::string& subtopic, std::string payload) {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueued) {
        queue_.pop_front();
        ++dropped_;
    }
    queue_.push_back({url_.prefix + "/" + subtopic, std::move(payload)});
}

bool MqttPublisher::Connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::uint64_t MqttPublisher::Published() const {
    std::lock_guard lock(mutex_);
    return published_;
}

std::uint64_t MqttPublisher::Dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::string MqttPublisher::LastError() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string MqttPublisher::StatusText() const {
    // The values are read under one lock; calling Connected() or LastError() from here would lock
    // mutex_ a second time, which std::mutex does not allow.
    std::lock_guard lock(mutex_);
    std::string text = connected_ ? "MQTT: connected, " + std::to_string(published_) + " sent"
                                  : "MQTT: no broker" + (error_.empty() ? "" : " (" + error_ + ")");
    if (dropped_ > 0) {
        text += ", " + std::to_string(dropped_) + " dropped";
    }
    return text;
}

void MqttPublisher::Run() {
    // Written by the callbacks, which libmosquitto runs from inside its calls on this thread, so
    // it needs no lock. It has to outlive the handle that holds its address.
    struct State {
        bool acked = false;
        bool lost = false;
    } state;
    mosquitto* m = mosquitto_new(clientId_.empty() ? nullptr : clientId_.c_str(), true, &state);
    if (m == nullptr) {
        std::lock_guard lock(mutex_);
        error_ = "libmosquitto could not start";
        return;
    }
    mosquitto_connect_callback_set(m, [](mosquitto*, void* obj, int rc) {
        static_cast<State*>(obj)->acked = rc == 0;
        static_cast<State*>(obj)->lost = rc != 0;
    });
    mosquitto_disconnect_callback_set(m, [](mosquitto*, void* obj, int) {
        static_cast<State*>(obj)->acked = false;
        static_cast<State*>(obj)->lost = true;
    });
    const std::string statusTopic = url_.prefix + "/status";
    const std::string offline = "offline";
    const std::string online = "online";
    // The will travels in the CONNECT packet, so it has to be set before mosquitto_connect.
    mosquitto_will_set(m, statusTopic.c_str(), static_cast<int>(offline.size()), offline.data(), 1,
                       true);

    bool socketUp = false;
    bool announced = false;
    auto pause = std::chrono::milliseconds(500);
    Clock::time_point nextAttempt = Clock::now();
    // Locks mutex_ itself, so it must not be called with the lock held. A set error_ with
    // connected_ false lets a waiting destructor give up early, hence the notify.
    const auto setError = [&](const std::string& text) {
        std::lock_guard lock(mutex_);
        error_ = text;
        connected_ = false;
        drained_.notify_all();
    };
    const auto drop = [&](const char* why) {
        if (socketUp) {
            mosquitto_disconnect(m);
        }
        socketUp = false;
        announced = false;
        // Reset after mosquitto_disconnect, whose callback may set lost; a leftover lost would end
        // the next connection on its first turn.
        state = {};
        setError(why);
        // The pause is used before it is doubled: 0.5, 1, 2, 4, 8 and then 10 seconds, until a
        // broker's acceptance sets it back.
        nextAttempt = Clock::now() + pause;
        pause = std::min(pause * 2, std::chrono::milliseconds(10000));
    };
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (stop_) {
                break;
            }
            if (!socketUp) {
                wake_.wait_until(lock, nextAttempt, [this] { return stop_; });
                if (stop_) {
                    break;
                }
            }
        }
        if (!socketUp) {
            const int rc = mosquitto_connect(m, url_.host.c_str(), url_.port, 30);
            if (rc != MOSQ_ERR_SUCCESS) {
                drop(rc == MOSQ_ERR_ERRNO ? "cannot connect" : mosquitto_strerror(rc));
                continue;
            }
            socketUp = true;
        }
        // A broker that refuses the connection also lands here: the connect callback turns a
        // non-zero rc into lost.
        if (mosquitto_loop(m, 50, 1) != MOSQ_ERR_SUCCESS || state.lost) {
            drop("connection lost");
            continue;
        }
        if (!state.acked) {
            continue;
        }
        if (!announced) {
            mosquitto_publish(m, nullptr, statusTopic.c_str(), static_cast<int>(online.size()),
                              online.data(), 1, true);
            announced = true;
            pause = std::chrono::milliseconds(500);
            std::lock_guard lock(mutex_);
            connected_ = true;
            error_.clear();
        }
        // Hand libmosquitto a batch at a time so the socket keeps being served.
        for (int i = 0; i < 200; ++i) {
            Message msg;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty()) {
                    drained_.notify_all();
                    break;
                }
                msg = std::move(queue_.front());
                queue_.pop_front();
            }
            // Success means libmosquitto took the message; at QoS 0 no answer from the broker
            // follows. A refused one has left the queue already, so it counts as dropped, and the
            // batch ends so that the next loop turn can look at the connection.
            const int rc = mosquitto_publish(m, nullptr, msg.topic.c_str(),
                                             static_cast<int>(msg.payload.size()),
                                             msg.payload.data(), 0, false);
            std::lock_guard lock(mutex_);
            if (rc == MOSQ_ERR_SUCCESS) {
                ++published_;
            } else {
                ++dropped_;
                break;
            }
        }
    }
    if (socketUp && state.acked) {
        // What is queued, within a second, then the clean "offline".
        const auto until = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            Message msg;
            {
                std::lock_guard lock(mutex_);
                if (queue_.empty() || Clock::now() >= until) {
                    break;
                }
                msg = std::move(queue_.front());
                queue_.pop_front();
            }
            if (mosquitto_publish(m, nullptr, msg.topic.c_str(),
                                  static_cast<int>(msg.payload.size()), msg.payload.data(), 0,
                                  false) == MOSQ_ERR_SUCCESS) {
                std::lock_guard lock(mutex_);
                ++published_;
            }
            mosquitto_loop(m, 0, 1);
        }
        // The broker discards the will on a clean disconnect, so "offline" has to be published by
        // hand.
        int mid = 0;
        mosquitto_publish(m, &mid, statusTopic.c_str(), static_cast<int>(offline.size()),
                          offline.data(), 1, true);
        // The status message has to leave before the disconnect: up to 20 turns of 50 ms, about a
        // second, let the pending bytes go out.
        for (int i = 0; i < 20 && mosquitto_want_write(m); ++i) {
            mosquitto_loop(m, 50, 1);
        }
        mosquitto_disconnect(m);
        mosquitto_loop(m, 50, 1);
    }
    mosquitto_destroy(m);
    std::lock_guard lock(mutex_);
    connected_ = false;
}

}  // namespace varkona
