#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "banddecoder/BandDecoder.h"
#include "cli/CliOptions.h"
#include "cli/StationOptions.h"
#include "report/MqttPublisher.h"
#include "report/UdpSender.h"

namespace varkona {
class SettingsStore;
class StationFrequency;
class StationReports;
struct ReportSettings;
}  // namespace varkona

namespace varkona::cli {

// Where a run reports what it hears: --spot HOST:PORT (the reception-report
// network, with --my-call and --my-locator) and --mqtt mqtt://HOST:PORT/PREFIX.
struct ReportRunOptions {
    std::optional<HostPort> spot;
    std::string myCall;
    std::string myLocator;
    std::optional<MqttUrl> mqtt;
};

inline constexpr std::array<OptionSpec, 4> kReportSpecs = {
    {{"spot", true}, {"my-call", true}, {"my-locator", true}, {"mqtt", true}}};

std::string ReportHelp();
// Reads the station options and then the report options; an empty string,
// or a one-line usage error (--spot without the call, locator or dial it
// needs says so).
std::string ReadReportOptions(const ParsedOptions& parsed, StationRunOptions& station,
                              ReportRunOptions& report);

// What the band decoder hears, passed on to `next` (the printer) and to the
// reports the options ask for (the window's StationReports, with the
// settings in memory).
class ReportListener : public BandDecoderListener {
public:
    ReportListener(const ReportRunOptions& options, const StationFrequency& station,
                   BandDecoderListener& next);
    ~ReportListener() override;

    // A line the printer printed: to the broker's PREFIX/decode.
    void Line(const BandSignalInfo& info, const std::string& utf8);
    // Sends what is due (call about once a second); `atExit` sends all.
    void Step(bool atExit = false);
    // One line for stderr at the end: "spots: 12 stations in 1 datagrams to ...".
    std::string Summary() const;
    bool Spotting() const;
    bool Publishing() const;

    void SignalFound(const BandSignalInfo& info) override { next_.SignalFound(info); }
    void SignalText(const BandSignalInfo& info, std::string_view text) override {
        next_.SignalText(info, text);
    }
    void SignalGone(const BandSignalInfo& info) override { next_.SignalGone(info); }
    void StationHeard(const HeardStation& station, bool isNew) override;

private:
    BandDecoderListener& next_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<ReportSettings> settings_;
    std::unique_ptr<StationReports> reports_;
};

}  // namespace varkona::cli
