#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/MainFrameOptions.h"
#include "cli/CliOptions.h"
#include "rig/HamlibDial.h"

namespace varkona {
class StationFrequency;
}

namespace varkona::cli {

// Where a run's dial frequency comes from: a radio through Hamlib
// (--rig-model N --rig-port PORT, as `rigctl -m/-r`) or a dial given by hand
// (--dial HZ) for a recording.
struct StationRunOptions {
    std::optional<HamlibDialConfig> rig;
    std::optional<double> dialHz;
};

inline constexpr std::array<OptionSpec, 3> kStationSpecs = {
    {{"rig-model", true}, {"rig-port", true}, {"dial", true}}};

// Help lines for the station options.
std::string StationHelp();
// Reads the station options; an empty string, or a one-line usage error.
std::string ReadStationOptions(const ParsedOptions& parsed, StationRunOptions& station);
// Hands the options to a frame run.
void ApplyStationOptions(const StationRunOptions& station, MainFrameOptions& options);
// Sets up `frequency` from the options; with a radio, waits up to `waitMs`
// for its first reading and says on stderr (once) when there is none.
void StartStation(const StationRunOptions& station, StationFrequency& frequency,
                  std::string_view command, int waitMs = 3000);

}  // namespace varkona::cli
