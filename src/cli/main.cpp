/*
 * Dispatches the command line. The first argument is looked up in the CliCommands table, whose
 * entries supply both the help text and the function to run, and that function's result becomes
 * the exit status. A missing or unknown command exits with 2.
 */
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/CliCommand.h"
#include "varkona/Version.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: varkona-cli COMMAND [OPTIONS]\n"
                 "       varkona-cli COMMAND --help\n"
                 "       varkona-cli --version\n\n"
                 "Commands:\n");
    for (const auto& c : varkona::cli::CliCommands()) {
        // The precision carries each length, so printing does not rely on a terminating null.
        std::fprintf(out, "  %-10.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.summary.size()), c.summary.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("varkona-cli %s\n", VARKONA_VERSION);
        return 0;
    }
    for (const auto& c : varkona::cli::CliCommands()) {
        if (c.name == name) {
            // Dropping the program name makes the command's own name its argv[0].
            return c.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "varkona-cli: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
