#pragma once

#include <filesystem>
#include <optional>

namespace varkona {

// Where the user guide is for a program at `executable` (an absolute path):
// the installed copy PREFIX/share/doc/varkona/user-guide.md for a program in
// PREFIX/bin, else the copy in `sourceDocs` (the source tree's docs folder,
// for a program run from its build tree). std::nullopt when neither exists.
std::optional<std::filesystem::path> FindUserGuide(const std::filesystem::path& executable,
                                                   const std::filesystem::path& sourceDocs);

}  // namespace varkona
