#pragma once

#include <filesystem>
#include <optional>

namespace varkona {

// Where the program keeps its files, following the XDG base-directory rules.
// Each function creates its folder (mode 0700) when it does not exist yet and
// returns std::nullopt when that fails.

// $XDG_CONFIG_HOME/varkona (usually ~/.config/varkona): "Varkona.ini".
std::optional<std::filesystem::path> ConfigDir();

// $XDG_DATA_HOME/varkona (usually ~/.local/share/varkona): the log, receive
// logs, recordings and the other files the program writes.
std::optional<std::filesystem::path> DataDir();

// $XDG_RUNTIME_DIR/varkona, or a private folder under /tmp when the session
// has no runtime directory: sockets and other per-session files.
std::optional<std::filesystem::path> RuntimeDir();

}  // namespace varkona
