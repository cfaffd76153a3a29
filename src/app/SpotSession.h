#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "report/SpotReporter.h"
#include "report/UdpSender.h"

namespace varkona {

class StationFrequency;
struct HeardStation;

// The reception-report network's default address.
inline constexpr const char* kDefaultSpotDestination = "report.pskreporter.info:4739";

// Spotting as the window and the command line run it: the stations the band
// decoder accepts, at their RF frequency, through the network's etiquette
// (SpotReporter) to a UDP destination. The caller's clock is any monotonic
// seconds; `utc` stamps the reports.
class SpotSession {
public:
    SpotSession(HostPort destination, SpotReceiver receiver, double nowSeconds);
    // Sends what waits (as at exit).
    ~SpotSession();
    SpotSession(const SpotSession&) = delete;
    SpotSession& operator=(const SpotSession&) = delete;

    bool Ready() const { return reporter_.Ready(); }
    std::string Why() const { return reporter_.Why(); }

    // A station the band decoder accepted; its RF frequency from `station`
    // (not taken without a dial).
    void Heard(const HeardStation& heard, const StationFrequency& station, double nowSeconds,
               std::time_t utc);
    void SetTransmitting(bool on) { reporter_.SetTransmitting(on); }
    // Sends the datagram due now, if any.
    void Step(double nowSeconds, std::time_t utc);
    // Sends everything waiting and waits (up to two seconds) until it left.
    void Finish(double nowSeconds, std::time_t utc);

    std::uint64_t StationsSent() const { return reporter_.StationsSent(); }
    std::uint64_t DatagramsSent() const { return reporter_.DatagramsSent(); }
    // "Spots: on, 12" ("Spots: off (no locator)" when it cannot send); a
    // send failure shows as "Spots: on, 12 (sendto ...)".
    std::string StatusText() const;
    const HostPort& Destination() const { return destination_; }

private:
    void Send(std::vector<std::vector<std::uint8_t>> datagrams);

    HostPort destination_;
    SpotReporter reporter_;
    std::unique_ptr<UdpSender> sender_;  // made with the first datagram
};

// The ADIF name of a band decoder mode as the network wants it ("PSK31",
// "PSK63", "QPSK31").
std::string SpotModeName(int bandMode);

}  // namespace varkona
