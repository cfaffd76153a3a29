/*
 * Passes what the band decoder hears to two outlets, the spot session and the MQTT publisher, each
 * existing only while its setting is on and its address parses. Apply() rebuilds both; the
 * listener methods then skip an outlet that is absent. Decoded characters are gathered per signal
 * id into lines before they are published, while stations heard go straight to the broker and to
 * the spot session, which sends on Step() or Finish().
 */
#include "app/StationReports.h"

#include <unistd.h>

#include "app/MainFrameLogic.h"
#include "app/SpotSession.h"
#include "app/StationFrequency.h"
#include "base/AirText.h"
#include "report/ReportJson.h"

namespace varkona {

namespace {

// Once a line holds this many bytes of UTF-8, the next space ends it.
constexpr std::size_t kLineLength = 64;

}  // namespace

ReportSettings::ReportSettings(SettingsStore& store)
    : spotOn(store, "Reporting", "SpotOn", false),
      spotDestination(store, "Reporting", "SpotDestination", kDefaultSpotDestination),
      locator(store, "Reporting", "Locator", ""),
      antenna(store, "Reporting", "Antenna", ""),
      mqttOn(store, "Reporting", "MqttOn", false),
      mqttUrl(store, "Reporting", "MqttUrl", "mqtt://localhost:1883/varkona") {}

StationReports::StationReports(ReportSettings& settings, const StationFrequency& station)
    : settings_(settings), station_(station) {}

StationReports::~StationReports() {
    // Runs while spots_ still exists, so the waiting spots are sent before the members are
    // destroyed.
    Finish();
}

// Seconds since this object was made, from the steady clock, so setting the system time does not
// shift the spot schedule.
double StationReports::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void StationReports::Apply(const std::string& myCall) {
    // The old session sends its waiting spots first, as the new one starts without them.
    if (spots_) {
        spots_->Finish(Now(), std::time(nullptr));
    }
    spots_.reset();
    spotProblem_.clear();
    if (settings_.spotOn) {
        const auto destination = HostPort::Parse(settings_.spotDestination.Get());
        if (!destination) {
            spotProblem_ = "bad address " + settings_.spotDestination.Get();
        } else {
            SpotReceiver receiver{myCall, settings_.locator.Get(),
                                  std::string(kProgramName) + " " + kProgramVersion,
                                  settings_.antenna.Get()};
            spots_ = std::make_unique<SpotSession>(*destination, receiver, Now());
        }
    }
    mqtt_.reset();
    if (settings_.mqttOn) {
        // An address that does not parse leaves mqtt_ null, which BrokerText() shows as a bad
        // address.
        if (const auto url = MqttUrl::Parse(settings_.mqttUrl.Get())) {
            mqtt_ = std::make_unique<MqttPublisher>(*url, "varkona-" + std::to_string(getpid()));
        }
    }
}

void StationReports::Step(bool transmitting) {
    if (spots_) {
        spots_->SetTransmitting(transmitting);
        spots_->Step(Now(), std::time(nullptr));
    }
}

void StationReports::Finish() {
    if (spots_) {
        spots_->Finish(Now(), std::time(nullptr));
    }
}

std::string StationReports::SpottingText() const {
    if (!settings_.spotOn) {
        return {};
    }
    return spots_ ? spots_->StatusText() : "Spots: off (" + spotProblem_ + ")";
}

std::string StationReports::BrokerText() const {
    if (!settings_.mqttOn) {
        return {};
    }
    return mqtt_ ? mqtt_->StatusText() : "MQTT: off (bad address " + settings_.mqttUrl.Get() + ")";
}

std::string StationReports::StatusText() const {
    const std::string spots = SpottingText();
    const std::string mqtt = BrokerText();
    // The dot appears only between two texts; with one of them empty the sum is simply the other.
    return spots.empty() || mqtt.empty() ? spots + mqtt : spots + " \u00b7 " + mqtt;
}

void StationReports::SignalText(const BandSignalInfo& info, std::string_view text) {
    if (!mqtt_ || !ownLines_) {
        return;
    }
    // A call may end in the middle of a line, so the text so far is kept under the signal's id
    // until the next call.
    Line& line = lines_[info.id];
    line.info = info;
    for (const char ch : text) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (code == '\r') {
            continue;
        }
        if (code == '\n') {
            PublishLine(line);
            continue;
        }
        AppendAirAsUtf8(code, line.text);
        // Cuts at a space only, so no word is split: with 62 bytes gathered and "abc " to come,
        // the line goes out at 66. Text without spaces runs on.
        if (line.text.size() >= kLineLength && code == ' ') {
            PublishLine(line);
        }
    }
}

void StationReports::SignalGone(const BandSignalInfo& info) {
    auto it = lines_.find(info.id);
    if (it != lines_.end()) {
        // Sends the unfinished line, then forgets the id, so a later signal with the same number
        // starts afresh.
        PublishLine(it->second);
        lines_.erase(it);
    }
}

void StationReports::PublishLine(Line& line) {
    if (line.text.find_first_not_of(' ') != std::string::npos) {
        DecodedLine(line.info, line.text);
    }
    line.text.clear();
}

void StationReports::DecodedLine(const BandSignalInfo& info, const std::string& utf8) {
    if (!mqtt_) {
        return;
    }
    BrokerDecode r;
    // The time of publishing, not of the line's first character.
    r.utc = std::time(nullptr);
    r.rfHz = station_.RfHz(info.frequency);
    r.audioHz = info.frequency;
    r.mode = std::string(BandModeName(info.mode)) + (info.inverted ? "i" : "");
    r.snrDb = info.snrDb;
    r.text = utf8;
    r.call = info.call;
    mqtt_->Publish("decode", DecodeJson(r));
}

std::string StationReports::Summary() const {
    std::string text;
    if (spots_) {
        text = "spots: " + std::to_string(spots_->StationsSent()) + " stations in " +
               std::to_string(spots_->DatagramsSent()) + " datagrams to " +
               spots_->Destination().Text();
    }
    if (mqtt_) {
        text += (text.empty() ? "" : "; ") + mqtt_->StatusText();
    }
    return text;
}

void StationReports::StationHeard(const HeardStation& station, bool isNew) {
    // The broker is told only when `isNew` is set; the spot session below gets repeats too.
    if (mqtt_ && isNew) {
        BrokerHeard r;
        r.call = station.call;
        r.utc = std::time(nullptr);
        r.rfHz = station_.RfHz(station.frequency);
        r.audioHz = station.frequency;
        r.mode = std::string(BandModeName(station.mode));
        r.snrDb = station.snrDb;
        r.cq = station.cq;
        mqtt_->Publish("heard", HeardJson(r));
    }
    if (spots_) {
        spots_->Heard(station, station_, Now(), std::time(nullptr));
    }
}

}  // namespace varkona
