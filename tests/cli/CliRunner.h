#pragma once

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

}  // namespace varkona::test
