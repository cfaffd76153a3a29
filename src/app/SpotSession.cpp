/*
 * Turns stations heard into spots and sends the datagrams the reporter makes of them. Heard() only
 * hands a spot to the reporter; Step() sends what the reporter says is due, and Finish() asks for
 * the rest and waits for it to leave. All three take the same seconds clock, with UTC passed
 * beside it for the stamps.
 */
#include "app/SpotSession.h"

#include <cmath>
#include <random>

#include "app/StationFrequency.h"
#include "banddecoder/StationsHeard.h"

namespace varkona {

std::string SpotModeName(int bandMode) {
    switch (static_cast<BandMode>(bandMode)) {
        case BandMode::Bpsk63:
            return "PSK63";
        case BandMode::Qpsk31:
            return "QPSK31";
        // Every other band mode is reported as PSK31.
        default:
            return "PSK31";
    }
}

namespace {

std::uint32_t RandomDomain() {
    std::random_device rd;
    return rd();
}

}  // namespace

SpotSession::SpotSession(HostPort destination, SpotReceiver receiver, double nowSeconds)
    : destination_(std::move(destination)),
      reporter_(std::move(receiver), RandomDomain(), nowSeconds) {}

SpotSession::~SpotSession() = default;

void SpotSession::Heard(const HeardStation& heard, const StationFrequency& station,
                        double nowSeconds, std::time_t utc) {
    const auto rf = station.RfHz(heard.frequency);
    // Without a dial there is no RF frequency to report. The upper bound keeps the rounded value
    // within 32 bits: 4294967294.6 becomes 4294967295, which still fits.
    if (!rf || *rf <= 0.0 || *rf >= 4294967295.0) {
        return;
    }
    Spot spot;
    spot.call = heard.call;
    spot.frequencyHz = static_cast<std::uint32_t>(std::lround(*rf));
    spot.snrDb = static_cast<int>(std::lround(heard.snrDb));
    spot.mode = SpotModeName(static_cast<int>(heard.mode));
    spot.utc = static_cast<std::uint32_t>(utc);
    reporter_.Heard(spot, nowSeconds);
}

void SpotSession::Send(std::vector<std::vector<std::uint8_t>> datagrams) {
    if (datagrams.empty()) {
        return;
    }
    // Made on first need, so a session with nothing to send creates no sender.
    if (!sender_) {
        sender_ = std::make_unique<UdpSender>(destination_);
    }
    for (auto& d : datagrams) {
        sender_->Send(std::move(d));
    }
}

void SpotSession::Step(double nowSeconds, std::time_t utc) {
    Send(reporter_.Due(nowSeconds, static_cast<std::uint32_t>(utc)));
}

void SpotSession::Finish(double nowSeconds, std::time_t utc) {
    Send(reporter_.Due(nowSeconds, static_cast<std::uint32_t>(utc), true));
    // Without a sender no datagram was ever handed over, so there is nothing to wait for.
    if (sender_) {
        sender_->Flush(UdpSender::kExitFlushMs);
    }
}

std::string SpotSession::StatusText() const {
    if (!Ready()) {
        return "Spots: off (" + Why() + ")";
    }
    std::string text = "Spots: on, " + std::to_string(StationsSent());
    if (sender_) {
        const std::string error = sender_->LastError();
        if (!error.empty()) {
            text += " (" + error + ")";
        }
    }
    return text;
}

}  // namespace varkona
