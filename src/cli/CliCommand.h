#pragma once

#include <string_view>
#include <vector>

namespace varkona::cli {

// One sub-command of varkona-cli ("encode", "decode", "log", ...).
// run() receives the arguments after the command name (argv[0] is the
// command name itself) and returns the process exit code.
struct CliCommand {
    std::string_view name;
    std::string_view summary;  // one line for "varkona-cli --help"
    int (*run)(int argc, char** argv);
};

// Adds a command to the table; called during static initialisation through
// CliCommandRegistrar, so each command lives in its own file.
void RegisterCliCommand(const CliCommand& command);

// All registered commands, sorted by name.
const std::vector<CliCommand>& CliCommands();

struct CliCommandRegistrar {
    explicit CliCommandRegistrar(const CliCommand& command) { RegisterCliCommand(command); }
};

}  // namespace varkona::cli
