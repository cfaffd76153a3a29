#pragma once

#include <ctime>
#include <deque>
#include <string>

#include "rig/LinkRegistry.h"

namespace varkona {

// A station the band decoder has heard, as the link publishes it.
struct LinkHeardStation {
    std::string call;
    double audioHz = 0.0;
    double dialKhz = 0.0;  // the band's dial frequency plus the audio offset; 0 when unknown
    std::string mode;      // "BPSK31", "BPSK63", "QPSK31"
    double snrDb = 0.0;
    std::time_t utc = 0;  // when first heard
    bool cq = false;
};

// The link topic "Band": the stations the band decoder hears, for logging programs and spotting
// scripts. Items: "Heard" (the station just heard for the first time; advised once per new call),
// "Stations" (every station heard since the program started, one line each, newest last) and
// "Count". The topic exists from the first time the band decoder runs.
class BandLink {
public:
    static constexpr const char* kTopic = "Band";
    // "Stations" keeps the newest this many lines.
    static constexpr std::size_t kMaxStations = 1000;

    explicit BandLink(LinkRegistry& registry);

    // A call picked out of a signal's text; only a call new to the list is published.
    void StationHeard(const LinkHeardStation& station, bool isNew);

    // One station as a line of tab-separated fields: call, audio Hz (one decimal), dial kHz
    // (one decimal, empty when unknown), mode, S/N dB (whole), UTC "YYYY-MM-DD HH:MM:SS", and
    // "CQ" or empty.
    static std::string Line(const LinkHeardStation& station);

private:
    LinkRegistry& registry_;
    std::deque<std::string> lines_;
    std::size_t count_ = 0;
};

}  // namespace varkona
