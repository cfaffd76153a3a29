#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "report/SpotEncoder.h"

namespace varkona {

// The reception-report network's etiquette around SpotEncoder, without
// sockets or clocks (the caller says what time it is):
// - nothing at all without the operator's call and locator (Ready() false);
// - each call at most once per five minutes;
// - nothing while our own call is being transmitted (what is heard then is
//   ourselves or nothing);
// - at most one datagram per five minutes counted from the start (not from
//   the clock's hour), except at exit when everything waiting goes;
// - the templates in the first three datagrams and then once an hour.
class SpotReporter {
public:
    static constexpr double kIntervalSeconds = 300.0;
    static constexpr double kTemplateSeconds = 3600.0;

    // `startSeconds`: the caller's clock at start-up (any monotonic seconds).
    SpotReporter(SpotReceiver receiver, std::uint32_t observationDomain, double startSeconds);

    // Both the operator's call and locator are known: reports may go.
    bool Ready() const { return ready_; }
    // Why not, when not ready ("no call sign", "no locator").
    std::string Why() const;

    // While on, nothing heard is taken (we are transmitting our own call).
    void SetTransmitting(bool on) { transmitting_ = on; }
    // A station the band decoder accepted, at `nowSeconds` on the caller's
    // clock. False when it is not taken (not ready, transmitting, reported
    // less than five minutes ago, no call or no frequency).
    bool Heard(const Spot& spot, double nowSeconds);

    // The datagram due at `nowSeconds`, if any (empty otherwise); `utc` is the
    // export time. With `atExit`, every spot waiting, in as many datagrams as
    // they need.
    std::vector<std::vector<std::uint8_t>> Due(double nowSeconds, std::uint32_t utc,
                                               bool atExit = false);

    // Stations sent so far, datagrams sent, spots waiting.
    std::uint64_t StationsSent() const { return stationsSent_; }
    std::uint64_t DatagramsSent() const { return datagrams_; }
    std::size_t Waiting() const { return waiting_.size(); }

private:
    std::vector<std::uint8_t> Next(std::uint32_t utc, double nowSeconds);

    SpotEncoder encoder_;
    bool ready_ = false;
    std::string call_, locator_;
    bool transmitting_ = false;
    double nextSend_;
    double lastTemplates_ = -1e300;
    std::deque<Spot> waiting_;
    std::map<std::string, double> lastReported_;  // call -> when taken
    std::uint64_t stationsSent_ = 0;
    std::uint64_t datagrams_ = 0;
};

}  // namespace varkona
