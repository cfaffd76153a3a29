#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/MainFrameLogic.h"
#include "cli/CliOptions.h"
#include "cli/ModeOption.h"
#include "modem/ModemSettings.h"

namespace varkona::cli {

// Options shared by the commands that run audio through the main frame.
struct FrameRunOptions {
    ModeOption mode{};
    bool inverted = false;
    double frequency = 0.0;            // channel A, Hz
    std::optional<double> frequencyB;  // channel B, Hz: dual channel
    bool afc = true;
    std::optional<int> squelch;  // threshold 0-31 when the squelch is on
    // The PSK receiver; unset keeps the engine's default.
    std::optional<PskReceiverKind> receiver;
};

// The shared options, to be listed with a command's own.
inline constexpr std::array<OptionSpec, 7> kFrameRunSpecs = {{{"mode", true},
                                                              {"freq", true},
                                                              {"freq-b", true},
                                                              {"inverted", false},
                                                              {"afc", true},
                                                              {"squelch", true},
                                                              {"receiver", true}}};

// Help lines for the shared options.
std::string FrameRunHelp();

// Reads the shared options; an empty string, or a one-line usage error.
std::string ReadFrameRunOptions(const ParsedOptions& parsed, FrameRunOptions& run);
// An empty string, or why a frequency cannot be carried at `rate`.
std::string CheckFrameRunFrequencies(const FrameRunOptions& run, int rate);

// Frame options for a command-line run: settings in memory only (the
// operator's "Varkona.ini" is neither read nor written), the run's mode,
// frequencies, AFC, squelch and sample rate.
MainFrameOptions FrameOptionsFor(const FrameRunOptions& run, int rate);
// Tunes channel B and chooses the PSK receiver when asked for; call after the
// frame is made.
void TuneFromRunOptions(MainFrameLogic& frame, const FrameRunOptions& run);

}  // namespace varkona::cli
