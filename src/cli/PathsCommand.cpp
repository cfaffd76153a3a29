/*
 * Provides the "paths" subcommand, which looks up four folders, prints a row for each and reports
 * through the exit status whether all were found. The registrar object at the end hands RunPaths
 * to the command list during static initialization.
 */
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/AppPaths.h"
#include "cli/CliCommand.h"

namespace varkona::cli {

namespace {

void PrintRow(const char* what, const std::optional<std::filesystem::path>& dir) {
    std::printf("%-8s %s\n", what, dir ? dir->c_str() : "(not found)");
}

int RunPaths(int argc, char** argv) {
    // Either branch returns, so the first argument alone decides: "--help" gives 0, while "x
    // --help" complains about x and gives 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: varkona-cli paths\n\n"
                "Prints the folders Varkona uses, one per line:\n"
                "  config   the settings (Varkona.ini, kamrig.ini)\n"
                "  data     the log, receive logs and recordings\n"
                "  runtime  the program link's socket\n"
                "  shipped  the files that come with the program (default macro sets)\n"
                "The first three are created when missing. Exits with status 1 when a\n"
                "folder cannot be found or made.\n");
            return 0;
        }
        std::fprintf(stderr, "varkona-cli paths: unexpected argument '%s'\n", argv[i]);
        return 2;
    }
    // All four lookups and rows come before the status is worked out, so one missing folder
    // doesn't hide the others.
    const auto config = ConfigDir();
    const auto data = DataDir();
    const auto runtime = RuntimeDir();
    const auto shipped = ShippedDataDir();
    PrintRow("config", config);
    PrintRow("data", data);
    PrintRow("runtime", runtime);
    PrintRow("shipped", shipped);
    // The && chain binds tighter than ?:, so 0 needs all four folders.
    return config && data && runtime && shipped ? 0 : 1;
}

const CliCommandRegistrar kRegistrar({"paths",
                                      "show the folders for settings, data and shipped files",
                                      &RunPaths});

}  // namespace

}  // namespace varkona::cli
