/*
 * Keeps one record per call sign in a map and updates it each time the call is heard again. Add
 * does the updating and makes room when the list is full; the other methods only read.
 */
#include "banddecoder/StationsHeard.h"

#include <algorithm>

namespace varkona {

bool StationsHeard::Add(const HeardStation& heard) {
    auto it = stations_.find(heard.call);
    if (it != stations_.end()) {
        HeardStation& s = it->second;
        s.lastSeconds = heard.lastSeconds;
        s.frequency = heard.frequency;
        s.mode = heard.mode;
        s.snrDb = heard.snrDb;
        // CQ is sticky, and firstSeconds is left alone, so a repeat keeps its place in
        // InOrderHeard.
        s.cq = s.cq || heard.cq;
        ++s.times;
        return false;
    }
    // A capacity of 0 means no limit.
    if (stations_.size() >= capacity_ && capacity_ > 0) {
        auto oldest =
            std::min_element(stations_.begin(), stations_.end(), [](const auto& a, const auto& b) {
                return a.second.lastSeconds < b.second.lastSeconds;
            });
        stations_.erase(oldest);
    }
    HeardStation s = heard;
    s.times = 1;
    stations_.emplace(s.call, s);
    return true;
}

const HeardStation* StationsHeard::Find(const std::string& call) const {
    const auto it = stations_.find(call);
    return it == stations_.end() ? nullptr : &it->second;
}

std::vector<HeardStation> StationsHeard::InOrderHeard() const {
    std::vector<HeardStation> out;
    out.reserve(stations_.size());
    for (const auto& [call, s] : stations_) {
        out.push_back(s);
    }
    // Equal times stay in call order, because the map supplied them sorted by call.
    std::stable_sort(out.begin(), out.end(), [](const HeardStation& a, const HeardStation& b) {
        return a.firstSeconds < b.firstSeconds;
    });
    return out;
}

}  // namespace varkona
