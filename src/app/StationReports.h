#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "banddecoder/BandDecoder.h"
#include "base/SettingBool.h"
#include "base/SettingString.h"
#include "report/MqttPublisher.h"

namespace varkona {

class SpotSession;
class StationFrequency;

// The "Reporting" settings: spotting to the reception-report network and
// publishing to an MQTT broker, both off until the operator turns them on.
struct ReportSettings {
    explicit ReportSettings(SettingsStore& store);
    ReportSettings(const ReportSettings&) = delete;
    ReportSettings& operator=(const ReportSettings&) = delete;

    SettingBool spotOn;             // Reporting/SpotOn
    SettingString spotDestination;  // Reporting/SpotDestination: HOST:PORT
    SettingString locator;          // Reporting/Locator: the station's Maidenhead locator
    SettingString antenna;          // Reporting/Antenna: optional, sent with the spots
    SettingBool mqttOn;             // Reporting/MqttOn
    SettingString mqttUrl;          // Reporting/MqttUrl: mqtt://HOST:PORT/PREFIX
};

// What the window's band decoder hears, reported as the settings say: the
// accepted stations to the reception-report network (every five minutes and
// at exit), each decoded line and each station heard to the MQTT broker.
// Set as the band decoder's forward listener; Step() runs from the timer.
class StationReports : public BandDecoderListener {
public:
    StationReports(ReportSettings& settings, const StationFrequency& station);
    ~StationReports() override;
    StationReports(const StationReports&) = delete;
    StationReports& operator=(const StationReports&) = delete;

    // (Re)starts what the settings ask for with the operator's call.
    void Apply(const std::string& myCall);
    // The timer step: the spot datagram due, if any. While `transmitting`
    // nothing heard is taken.
    void Step(bool transmitting);
    // Sends the spots waiting (at exit).
    void Finish();

    // Lines come from elsewhere (a printer that cuts them already): only
    // DecodedLine() publishes them.
    void TakeLinesFromCaller() { ownLines_ = false; }
    // A decoded line (UTF-8) to the broker's PREFIX/decode.
    void DecodedLine(const BandSignalInfo& info, const std::string& utf8);

    bool Spotting() const { return spots_ != nullptr; }
    bool Publishing() const { return mqtt_ != nullptr; }
    // "spots: 12 stations in 1 datagrams to HOST:PORT; MQTT: ..." for the
    // command line's last word.
    std::string Summary() const;

    // "Spots: on, 12 · MQTT: connected, 120 sent"; empty when both are off.
    std::string StatusText() const;
    std::string SpottingText() const;
    std::string BrokerText() const;

    // BandDecoderListener
    void SignalText(const BandSignalInfo& info, std::string_view text) override;
    void SignalGone(const BandSignalInfo& info) override;
    void StationHeard(const HeardStation& station, bool isNew) override;

private:
    struct Line {
        BandSignalInfo info;
        std::string text;  // UTF-8
    };
    void PublishLine(Line& line);
    double Now() const;

    ReportSettings& settings_;
    const StationFrequency& station_;
    std::unique_ptr<SpotSession> spots_;
    std::string spotProblem_;  // why spotting is on but cannot send
    std::unique_ptr<MqttPublisher> mqtt_;
    std::map<int, Line> lines_;
    bool ownLines_ = true;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace varkona
