#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/ModemMode.h"

namespace varkona::cli {

// A modem mode as named on the command line.
struct ModeOption {
    std::string_view name;  // "bpsk31"
    ModemMode mode;
    double baud;            // the fastest symbol rate of the mode
    bool transmits = true;  // false for receive-only modes (PACTOR)
};

// The mode called `name` (case-insensitive), or nothing; with `transmitting`, only modes that
// can be sent.
std::optional<ModeOption> FindMode(std::string_view name, bool transmitting = false);

// "bpsk31|bpsk63|qpsk31|..." for messages and help; with `transmitting`, the modes that can be
// sent.
std::string_view ModeNames(bool transmitting = false);

// Checks that a signal at `hz` fits in the band a sample rate carries (one
// baud of room at either edge); returns an empty string or the reason.
std::string CheckFrequency(double hz, int rate, double baud);

}  // namespace varkona::cli
