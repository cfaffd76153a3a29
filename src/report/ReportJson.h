#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace varkona {

// One decoded line as the broker's PREFIX/decode carries it:
// {"time": "2026-12-18T04:12:22Z", "rf": 14071000, "audio": 1000.0,
//  "mode": "BPSK31", "snr": 12.5, "text": "...", "call": "K1ABC"}
// ("rf" null without a dial, "call" only when known). `text` is UTF-8; bytes
// that are not are replaced, so the object is always valid JSON.
struct BrokerDecode {
    std::time_t utc = 0;
    std::optional<double> rfHz;
    double audioHz = 0.0;
    std::string mode;
    double snrDb = 0.0;
    std::string text;
    std::string call;
};
std::string DecodeJson(const BrokerDecode& r);

// One station heard (PREFIX/heard):
// {"call": "K1ABC", "time": "...", "rf": 14071000, "audio": 1000.0,
//  "mode": "BPSK31", "snr": 12.5, "cq": true}
struct BrokerHeard {
    std::string call;
    std::time_t utc = 0;
    std::optional<double> rfHz;
    double audioHz = 0.0;
    std::string mode;
    double snrDb = 0.0;
    bool cq = false;
};
std::string HeardJson(const BrokerHeard& r);

// "2026-12-18T04:12:22Z".
std::string IsoUtc(std::time_t utc);

}  // namespace varkona
