#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varkona::cli {

// A modem mode as named on the command line.
struct ModeOption {
    std::string_view name;  // "bpsk31"
    int mode;               // modem mode number
    double baud;
};

// The mode called `name` (case-insensitive), or nothing.
std::optional<ModeOption> FindMode(std::string_view name);

// "bpsk31|bpsk63|qpsk31" for messages and help.
std::string_view ModeNames();

// Checks that a signal at `hz` fits in the band a sample rate carries (one
// baud of room at either edge); returns an empty string or the reason.
std::string CheckFrequency(double hz, int rate, double baud);

}  // namespace varkona::cli
