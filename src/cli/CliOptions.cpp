/*
 * Turns a command's arguments into named values, flags and positional arguments, checked against
 * the options that command accepts. ParseOptions stops at the first mistake and leaves the message
 * to the caller, who usually prints it through Fail. Values stay text here; commands convert them
 * with ParseNumber and check the ranges themselves.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace varkona::cli {

bool ParsedOptions::Has(std::string_view name) const {
    return values.find(name) != values.end() ||
           std::find(flags.begin(), flags.end(), name) != flags.end();
}

// The pointer refers into `values`, so it is good only while this ParsedOptions lives. A flag
// yields null here even when given; ask Has() for flags.
const std::string* ParsedOptions::Value(std::string_view name) const {
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

std::optional<ParsedOptions> ParseOptions(int argc, char** argv, std::span<const OptionSpec> specs,
                                          std::string& error) {
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        // "--" itself is two characters long and starts with "--", so it passes this test and is
        // handled below. After it, even "--freq" is positional.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg != "-") {
                error = "unknown option '" + std::string(arg) + "'";
                return std::nullopt;
            }
            parsed.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inlineValue;
        // Splits at the first '=' only: "--text=a=b" gives the name "text" and the value "a=b".
        // "--text=" gives an empty value, which still counts as one.
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto spec = std::find_if(specs.begin(), specs.end(),
                                       [&](const OptionSpec& s) { return s.name == name; });
        if (spec == specs.end()) {
            error = "unknown option '--" + std::string(name) + "'";
            return std::nullopt;
        }
        if (parsed.Has(name)) {
            error = "option '--" + std::string(name) + "' given twice";
            return std::nullopt;
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                error = "option '--" + std::string(name) + "' takes no value";
                return std::nullopt;
            }
            parsed.flags.emplace_back(name);
            continue;
        }
        if (inlineValue) {
            parsed.values.emplace(std::string(name), std::string(*inlineValue));
        } else if (n + 1 < argc) {
            // The next argument is taken as it is, even one starting with '-', so "--text -73"
            // sends "-73" as the value.
            parsed.values.emplace(std::string(name), std::string(argv[++n]));
        } else {
            error = "option '--" + std::string(name) + "' needs a value";
            return std::nullopt;
        }
    }
    return parsed;
}

std::optional<double> ParseNumber(std::string_view text) {
    if (text.empty() || text.size() > 64) {
        return std::nullopt;
    }
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // "12x" stops strtod before the end, "1e999" sets errno, and "inf" parses but is not finite;
    // all three are refused. errno is cleared first because strtod does not reset it on success.
    if (end != s.c_str() + s.size() || errno != 0 || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

int Fail(std::string_view command, std::string_view message, int code) {
    // A string_view need not end in a NUL, so the lengths are passed explicitly.
    std::fprintf(stderr, "varkona-cli %.*s: %.*s\n", static_cast<int>(command.size()),
                 command.data(), static_cast<int>(message.size()), message.data());
    return code;
}

}  // namespace varkona::cli
