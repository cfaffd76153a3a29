#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varkona {

// Where the user guide is for a program at `executable` (an absolute path):
// the installed copy PREFIX/share/doc/varkona/user-guide.md for a program in
// PREFIX/bin, else the copy in `sourceDocs` (the source tree's docs folder,
// for a program run from its build tree). std::nullopt when neither exists.
std::optional<std::filesystem::path> FindUserGuide(const std::filesystem::path& executable,
                                                   const std::filesystem::path& sourceDocs);

// One entry of a guide's contents: a "##" (level 2) or "###" (level 3)
// heading of its markdown, outside code blocks, as the heading reads.
struct GuideHeading {
    int level = 2;
    std::string text;
};
std::vector<GuideHeading> GuideContents(const std::string& markdown);

}  // namespace varkona
