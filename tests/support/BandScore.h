#pragma once

#include <map>
#include <string>
#include <vector>

#include "banddecoder/BandDecoder.h"
#include "support/BandRecording.h"

namespace varkona::test {

// Collects what a band decoder reports, per signal.
struct BandCollector : BandDecoderListener {
    struct Signal {
        BandSignalInfo found;
        BandSignalInfo last;
        std::string text;
    };
    std::map<int, Signal> signals;
    std::vector<std::pair<HeardStation, bool>> heard;
    std::vector<HeardStation> accepted;  // each call accepted, when it first was
    int clipping = 0;

    void SignalFound(const BandSignalInfo& info) override;
    void SignalText(const BandSignalInfo& info, std::string_view text) override;
    void StationHeard(const HeardStation& station, bool isNew) override;
    void Clipping(double seconds) override;
};

// Feeds a recording to `decoder` in blocks of 512 samples, then Finish().
void DecodeBand(BandDecoder& decoder, const std::vector<std::int16_t>& audio);

// How a band decoder did on a synthesized band.
struct BandScore {
    struct Station {
        const BandSignalSpec* sent = nullptr;
        const BandCollector::Signal* signal = nullptr;  // null: not found
        double cer = 1.0;
        bool modeRight = false;
    };
    std::vector<Station> stations;
    // Signals reported where no PSK station is (an FSK station counts as none).
    std::vector<const BandCollector::Signal*> falseSignals;
    // Calls accepted that no station sent as its own; stations' calls not accepted.
    std::vector<std::string> falseCalls;
    std::vector<std::string> missedCalls;
};

// Matches the signals reported to the stations sent (by frequency, within `reachHz` of where
// the station was while it sent, drift included).
BandScore ScoreBand(const std::vector<BandSignalSpec>& band, const BandCollector& got,
                    double reachHz = 8.0);

// The S/N at which the default receiver copies each mode with 1 % character errors, on one
// channel.
double SingleChannelLimitDb(BandMode mode);

}  // namespace varkona::test
