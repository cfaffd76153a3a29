/*
 * Keeps the sub-commands in one table sorted by name. The table is a function-local static, so it
 * exists before the first registration, whichever command file initialises first.
 */
#include "cli/CliCommand.h"

#include <algorithm>

namespace varkona::cli {

namespace {
std::vector<CliCommand>& Table() {
    static std::vector<CliCommand> table;
    return table;
}
}  // namespace

void RegisterCliCommand(const CliCommand& command) {
    auto& table = Table();
    table.push_back(command);
    std::sort(table.begin(), table.end(),
              [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
}

const std::vector<CliCommand>& CliCommands() {
    return Table();
}

}  // namespace varkona::cli
