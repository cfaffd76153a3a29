#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace varkona::test {

// What one run of varkona-cli produced.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built varkona-cli with `args`, feeding `input` on standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});

// Writes 16-bit mono samples at 11025 Hz as a WAV file; false when it cannot.
bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples);

}  // namespace varkona::test
