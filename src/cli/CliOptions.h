#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varkona::cli {

// One option a command accepts: "--name VALUE" (or "--name=VALUE") when it
// takes a value, "--name" alone when it is a flag.
struct OptionSpec {
    std::string_view name;  // without the leading "--"
    bool takesValue;
};

// The options and positional arguments found on a command line.
struct ParsedOptions {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> flags;
    std::vector<std::string> positional;

    bool Has(std::string_view name) const;
    const std::string* Value(std::string_view name) const;
};

// Parses argv[1..argc-1] (argv[0] is the command name). "-" is a positional
// argument; "--" ends the options. Returns nothing and sets `error` to a
// one-line message on an unknown option, a missing value or a repeated option.
std::optional<ParsedOptions> ParseOptions(int argc, char** argv, std::span<const OptionSpec> specs,
                                          std::string& error);

// Parses a whole decimal number (integer or not); nothing when `text` is not
// one or is not finite.
std::optional<double> ParseNumber(std::string_view text);

// Prints "varkona-cli COMMAND: MESSAGE" on stderr; returns the exit code 2
// for bad usage or 1 for other failures, as `code` says.
int Fail(std::string_view command, std::string_view message, int code = 1);

}  // namespace varkona::cli
