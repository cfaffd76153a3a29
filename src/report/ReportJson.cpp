/*
 * Turns a decoded line or a heard station into one line of JSON for the broker, with levels and
 * audio frequencies rounded to tenths and both objects written by Dump.
 */
#include "report/ReportJson.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace varkona {

namespace {

// One decimal, as the rest of the program prints frequencies and levels.
double Tenths(double v) {
    // 12.34 becomes 12.3; halves go away from zero, so -0.25 becomes -0.3.
    return std::round(v * 10.0) / 10.0;
}

nlohmann::json Rf(const std::optional<double>& hz) {
    return hz ? nlohmann::json(std::llround(*hz)) : nlohmann::json(nullptr);
}

std::string Dump(const nlohmann::json& j) {
    // The default error handler throws on bytes that are not UTF-8; replace puts U+FFFD there
    // instead.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string IsoUtc(std::time_t utc) {
    std::tm tm{};
    // gmtime_r fills the caller's tm, not a buffer shared between threads.
    gmtime_r(&utc, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string DecodeJson(const BrokerDecode& r) {
    nlohmann::json j;
    j["time"] = IsoUtc(r.utc);
    j["rf"] = Rf(r.rfHz);
    j["audio"] = Tenths(r.audioHz);
    j["mode"] = r.mode;
    j["snr"] = Tenths(r.snrDb);
    j["text"] = r.text;
    if (!r.call.empty()) {
        j["call"] = r.call;
    }
    return Dump(j);
}

std::string HeardJson(const BrokerHeard& r) {
    nlohmann::json j;
    j["call"] = r.call;
    j["time"] = IsoUtc(r.utc);
    j["rf"] = Rf(r.rfHz);
    j["audio"] = Tenths(r.audioHz);
    j["mode"] = r.mode;
    j["snr"] = Tenths(r.snrDb);
    j["cq"] = r.cq;
    return Dump(j);
}

}  // namespace varkona
