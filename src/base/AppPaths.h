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

// The folder of the files Varkona ships (default macro sets), found from where
// the running program lives so that a moved installation still finds them:
// PREFIX/share/varkona for a program in PREFIX/bin, or, for a program run from
// a build tree, share/varkona in the build folder (the nearest folder above it
// that holds CMakeCache.txt). std::nullopt when neither exists. Creates nothing.
std::optional<std::filesystem::path> ShippedDataDir();
// The same search for a program at `executable` (an absolute path).
std::optional<std::filesystem::path> ShippedDataDirFor(const std::filesystem::path& executable);

// Where a chain of symbolic links ends, even when its last target does not
// exist yet (at most 40 links are followed).
std::filesystem::path FollowLinks(std::filesystem::path path);

}  // namespace varkona
