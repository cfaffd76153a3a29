/*
 * Filters heard stations, queues them and decides when a datagram is due. Heard puts accepted
 * spots into waiting_; Due applies the schedule and lets Next encode from the front of that queue
 * and remove what fitted. Times are the caller's seconds, except utc, which only goes into the
 * message.
 */
#include "report/SpotReporter.h"

#include <vector>

namespace varkona {

SpotReporter::SpotReporter(SpotReceiver receiver, std::uint32_t observationDomain,
                           double startSeconds)
    : encoder_(receiver, observationDomain),
      ready_(!receiver.call.empty() && !receiver.locator.empty()),
      call_(receiver.call),
      locator_(receiver.locator),
      nextSend_(startSeconds + kIntervalSeconds) {}

std::string SpotReporter::Why() const {
    if (call_.empty()) {
        return "no call sign";
    }
    if (locator_.empty()) {
        return "no locator";
    }
    return {};
}

// The interval counts from when a call was last taken, not from when it was sent: taken at 100 s,
// it is refused at 399 and can be taken again at 400, whatever its frequency or mode.
bool SpotReporter::Heard(const Spot& spot, double nowSeconds) {
    if (!ready_ || transmitting_ || spot.call.empty() || spot.frequencyHz == 0 ||
        spot.call == call_) {
        return false;
    }
    auto it = lastReported_.find(spot.call);
    if (it != lastReported_.end() && nowSeconds - it->second < kIntervalSeconds) {
        return false;
    }
    lastReported_[spot.call] = nowSeconds;
    // Calls not heard for a while are forgotten, so the map stays small.
    if (lastReported_.size() > 4096) {
        // Entries this old would pass the test above anyway, so forgetting them lets nothing extra
        // through.
        std::erase_if(lastReported_,
                      [&](const auto& e) { return nowSeconds - e.second >= kIntervalSeconds; });
    }
    waiting_.push_back(spot);
    constexpr std::size_t kMaxWaiting = 10000;
    if (waiting_.size() > kMaxWaiting) {
        waiting_.pop_front();
    }
    return true;
}

std::vector<std::uint8_t> SpotReporter::Next(std::uint32_t utc, double nowSeconds) {
    const bool templates = datagrams_ < 3 || nowSeconds - lastTemplates_ >= kTemplateSeconds;
    // Encode wants contiguous memory, which a deque does not give.
    std::vector<Spot> batch(waiting_.begin(), waiting_.end());
    std::size_t used = 0;
    auto bytes = encoder_.Encode(batch, utc, templates, used);
    if (used == 0) {
        return {};
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(used));
    if (templates) {
        lastTemplates_ = nowSeconds;
    }
    stationsSent_ += used;
    ++datagrams_;
    return bytes;
}

std::vector<std::vector<std::uint8_t>> SpotReporter::Due(double nowSeconds, std::uint32_t utc,
                                                         bool atExit) {
    std::vector<std::vector<std::uint8_t>> out;
    if (!ready_ || waiting_.empty()) {
        return out;
    }
    if (atExit) {
        while (!waiting_.empty()) {
            auto bytes = Next(utc, nowSeconds);
            // Nothing fitted, so waiting_ is as it was and the loop would never end.
            if (bytes.empty()) {
                break;
            }
            out.push_back(std::move(bytes));
        }
        return out;
    }
    if (nowSeconds < nextSend_) {
        return out;
    }
    // The next slot counts on from the start, never from when this one went.
    while (nextSend_ <= nowSeconds) {
        // With nextSend_ at 300 and a call at 950, it steps through 600 and 900 to 1200.
        nextSend_ += kIntervalSeconds;
    }
    auto bytes = Next(utc, nowSeconds);
    if (!bytes.empty()) {
        out.push_back(std::move(bytes));
    }
    return out;
}

}  // namespace varkona
