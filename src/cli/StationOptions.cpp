/*
 * Settles where a run's dial frequency comes from: a fixed number or a radio read through Hamlib.
 * ReadStationOptions validates the options and allows at most one source. The result then goes
 * either into the main frame's options or, through StartStation, straight to a StationFrequency.
 */
#include "cli/StationOptions.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/StationFrequency.h"

namespace varkona::cli {

std::string StationHelp() {
    return "  --rig-model N   read the dial frequency from a radio through Hamlib model N\n"
           "                  (as `rigctl -m`: 2 a running rigctld, 4 FLRig, 1 the dummy)\n"
           "  --rig-port PORT the radio's device or HOST:PORT (as `rigctl -r`; default\n"
           "                  localhost:4532)\n"
           "  --dial HZ       the dial frequency the recording was made at (upper\n"
           "                  sideband); RF frequencies are dial + audio\n";
}

std::string ReadStationOptions(const ParsedOptions& parsed, StationRunOptions& station) {
    if (const std::string* d = parsed.Value("dial")) {
        const auto v = ParseNumber(*d);
        // The limits catch a value typed in MHz: 14.07 is refused, 14070000 accepted.
        if (!v || *v < 1000.0 || *v > 1e11) {
            return "--dial takes the dial frequency in Hz (for example 14070000), not '" + *d + "'";
        }
        station.dialHz = *v;
    }
    const std::string* model = parsed.Value("rig-model");
    const std::string* port = parsed.Value("rig-port");
    if (model == nullptr) {
        return port != nullptr ? "--rig-port goes with --rig-model" : std::string();
    }
    if (station.dialHz) {
        return "--dial does not go with --rig-model";
    }
    const auto v = ParseNumber(*model);
    // The range tests stand before the cast because converting a double too large for int is
    // undefined; 1e9 still fits a 32-bit int. The last test refuses fractions: 2.5 becomes 2 and
    // no longer matches.
    if (!v || *v < 1 || *v > 1e9 || *v != static_cast<int>(*v)) {
        return "--rig-model takes a Hamlib model number (rigctl -l lists them), not '" + *model +
               "'";
    }
    HamlibDialConfig config;
    config.model = static_cast<int>(*v);
    // Without --rig-port the config keeps its own default port.
    if (port != nullptr) {
        config.port = *port;
    }
    station.rig = config;
    return {};
}

void ApplyStationOptions(const StationRunOptions& station, MainFrameOptions& options) {
    options.rig = station.rig;
    options.dialHz = station.dialHz;
}

void StartStation(const StationRunOptions& station, StationFrequency& frequency,
                  std::string_view command, int waitMs) {
    if (station.dialHz) {
        frequency.SetFixedDial(station.dialHz);
    }
    if (!station.rig) {
        return;
    }
    frequency.UseRig(station.rig);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // Polls about every 20 ms until the rig connects, the time runs out or a real error shows up.
    // A waitMs of 0 skips the loop.
    while (!frequency.RigConnected() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        frequency.Poll();
        // The error is matched by its exact text. If that wording changed at its source, the wait
        // would end after the first poll that finds no connection.
        if (!frequency.RigConnected() && frequency.RigError() != "not read yet") {
            break;
        }
    }
    if (!frequency.RigConnected()) {
        // The precision argument is needed because a string_view need not end in a null character.
        // The failure is not returned, so the caller carries on without a rig.
        std::fprintf(stderr, "varkona-cli %.*s: no rig (%s); retrying in the background\n",
                     static_cast<int>(command.size()), command.data(),
                     frequency.RigError().c_str());
    }
}

}  // namespace varkona::cli
