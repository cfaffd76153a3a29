#pragma once

#include <map>
#include <string>
#include <vector>

#include "banddecoder/BandMode.h"

namespace varkona {

// One station heard on the band.
struct HeardStation {
    std::string call;
    double firstSeconds = 0.0;  // when first heard, seconds since the decoder started
    double lastSeconds = 0.0;   // when last heard
    double frequency = 0.0;     // audio Hz where last heard
    BandMode mode = BandMode::Bpsk31;
    double snrDb = 0.0;  // when last heard, in a 3 kHz bandwidth
    bool cq = false;     // has called CQ
    int times = 0;       // how often its call was picked out
};

// The stations heard since the decoder started, one entry per call sign. Bounded: beyond
// `capacity` calls the one heard longest ago makes room.
class StationsHeard {
public:
    explicit StationsHeard(std::size_t capacity = 10000) : capacity_(capacity) {}

    // Records a call heard; returns true when the call is new to the list.
    bool Add(const HeardStation& heard);

    const HeardStation* Find(const std::string& call) const;
    std::size_t Size() const { return stations_.size(); }
    // Every station, in the order first heard.
    std::vector<HeardStation> InOrderHeard() const;
    void Clear() { stations_.clear(); }

private:
    std::size_t capacity_;
    std::map<std::string, HeardStation> stations_;
};

}  // namespace varkona
