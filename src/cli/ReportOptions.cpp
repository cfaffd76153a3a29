/*
 * Checks a run's reporting options and feeds what the band decoder hears to StationReports.
 * ReadReportOptions fills the two option structs, and ReportListener turns the report part into
 * the settings that StationReports is built on. The listener sits in front of another one: heard
 * stations go to both, while decoded lines come in separately through Line. Sending is driven from
 * outside by calls to Step, with Step(true) as the closing one.
 */
#include "cli/ReportOptions.h"

#include <cctype>
#include <filesystem>

#include "app/MainFrameLogic.h"
#include "app/SpotSession.h"
#include "app/StationFrequency.h"
#include "app/StationReports.h"
#include "base/SettingsStore.h"

namespace varkona::cli {

namespace {

// A Maidenhead locator of 4, 6 or 8 characters (AA00, AA00aa, AA00aa00).
bool ValidLocator(const std::string& s) {
    // An even length guarantees whole pairs, which the loop relies on when it picks a rule by i /
    // 2.
    if (s.size() != 4 && s.size() != 6 && s.size() != 8) {
        return false;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t pair = i / 2;
        // Pair 0 must be letters A to R, pair 2 letters A to X, and pairs 1 and 3 digits. In
        // JO62qm, "JO" is pair 0, "62" pair 1 and "qm" pair 2. Either letter case passes.
        const bool ok = pair == 0   ? std::toupper(c) >= 'A' && std::toupper(c) <= 'R'
                        : pair == 2 ? std::toupper(c) >= 'A' && std::toupper(c) <= 'X'
                                    : std::isdigit(c) != 0;
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Tests only length and characters (letters, digits and '/'), not whether the call has a sensible
// structure.
bool ValidCall(const std::string& s) {
    if (s.size() < 3 || s.size() > 20) {
        return false;
    }
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!std::isalnum(c) && c != '/') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string ReportHelp() {
    return "  --spot HOST:PORT with --all: report the stations heard to the reception-report\n"
           "                  network (IPFIX over UDP; its address is " +
           std::string(kDefaultSpotDestination) +
           ")\n"
           "                  at the end of a recording, every five minutes while listening\n"
           "  --my-call CALL  with --spot: the receiving station's call sign\n"
           "  --my-locator GRID with --spot: its Maidenhead locator (JO62, JO62qm)\n"
           "  --mqtt mqtt://HOST:PORT/PREFIX with --all: publish each decoded line to\n"
           "                  PREFIX/decode and each station heard to PREFIX/heard (JSON);\n"
           "                  PREFIX/status is \"online\" or \"offline\" (retained)\n";
}

std::string ReadReportOptions(const ParsedOptions& parsed, StationRunOptions& station,
                              ReportRunOptions& report) {
    // The station options come first because the last check below needs to know whether a dial
    // frequency or a rig was given. After an error either struct may be partly filled, so the
    // caller should use neither.
    if (std::string error = ReadStationOptions(parsed, station); !error.empty()) {
        return error;
    }
    if (const std::string* mqtt = parsed.Value("mqtt")) {
        if (!parsed.Has("all")) {
            return "--mqtt goes with --all";
        }
        report.mqtt = MqttUrl::Parse(*mqtt);
        if (!report.mqtt) {
            return "--mqtt takes mqtt://HOST:PORT/PREFIX, not '" + *mqtt + "'";
        }
    }
    const std::string* spot = parsed.Value("spot");
    const std::string* call = parsed.Value("my-call");
    const std::string* grid = parsed.Value("my-locator");
    // Without --spot this is the normal way out, and report.mqtt may already be set by then. A
    // call or locator on its own is refused rather than silently ignored.
    if (spot == nullptr) {
        return call != nullptr || grid != nullptr ? "--my-call and --my-locator go with --spot"
                                                  : std::string();
    }
    if (!parsed.Has("all")) {
        return "--spot goes with --all";
    }
    report.spot = HostPort::Parse(*spot);
    if (!report.spot) {
        return "--spot takes HOST:PORT, not '" + *spot + "'";
    }
    if (call == nullptr || call->empty()) {
        return "no spots without the receiving station's call: give --my-call";
    }
    if (grid == nullptr || grid->empty()) {
        return "no spots without the receiving station's locator: give --my-locator";
    }
    // The call is put in upper case before it is checked and stored, so dl1abc becomes DL1ABC; the
    // error message still quotes what was typed. The locator below is stored as typed.
    report.myCall = *call;
    for (char& c : report.myCall) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!ValidCall(report.myCall)) {
        return "--my-call '" + *call + "' is not a call sign";
    }
    if (!ValidLocator(*grid)) {
        return "--my-locator '" + *grid + "' is not a Maidenhead locator (JO62 or JO62qm)";
    }
    report.myLocator = *grid;
    // Either source will do, since ReadStationOptions has already refused the two together.
    if (!station.dialHz && !station.rig) {
        return "--spot needs the dial frequency: give --dial or --rig-model";
    }
    return {};
}

// Each object is built on the one before: settings_ refers to store_, and reports_ takes
// settings_. The settings must be filled in before StationReports is created and Apply is called.
// Whatever the options leave out keeps its ReportSettings default.
ReportListener::ReportListener(const ReportRunOptions& options, const StationFrequency& station,
                               BandDecoderListener& next)
    : next_(next),
      store_(std::make_unique<SettingsStore>(std::filesystem::path())),
      settings_(std::make_unique<ReportSettings>(*store_)) {
    if (options.spot) {
        settings_->spotOn = true;
        settings_->spotDestination = options.spot->Text();
        settings_->locator = options.myLocator;
    }
    if (options.mqtt) {
        settings_->mqttOn = true;
        settings_->mqttUrl = options.mqtt->Text();
    }
    reports_ = std::make_unique<StationReports>(*settings_, station);
    reports_->TakeLinesFromCaller();
    reports_->Apply(options.myCall);
}

// Tears down in reverse order of construction, so reports_ goes while the settings it was given
// still exist. The destructor has to be defined in this file because the header only
// forward-declares the three types, and unique_ptr needs the complete type to delete.
ReportListener::~ReportListener() {
    reports_.reset();
    settings_.reset();
}

bool ReportListener::Spotting() const {
    return reports_->Spotting();
}

bool ReportListener::Publishing() const {
    return reports_->Publishing();
}

void ReportListener::Line(const BandSignalInfo& info, const std::string& utf8) {
    reports_->DecodedLine(info, utf8);
}

void ReportListener::StationHeard(const HeardStation& station, bool isNew) {
    // The next listener is told first, so its handling of a station is done before the reports
    // take it up.
    next_.StationHeard(station, isNew);
    reports_->StationHeard(station, isNew);
}

void ReportListener::Step(bool atExit) {
    // At exit Finish takes the place of the ordinary step.
    if (atExit) {
        reports_->Finish();
    } else {
        reports_->Step(false);
    }
}

std::string ReportListener::Summary() const {
    return reports_->Summary();
}

}  // namespace varkona::cli
