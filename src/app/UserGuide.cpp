/*
 * Collects the second- and third-level headings of a markdown text in a single pass over its lines
 * and, independently, picks the first guide file that exists on disk.
 */
#include "app/UserGuide.h"

#include <system_error>

namespace varkona {

std::vector<GuideHeading> GuideContents(const std::string& markdown) {
    std::vector<GuideHeading> out;
    bool inCode = false;
    std::size_t pos = 0;
    while (pos < markdown.size()) {
        std::size_t end = markdown.find('\n', pos);
        if (end == std::string::npos) {
            end = markdown.size();
        }
        std::string line = markdown.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The fence line flips the state and is then skipped. A fence that is not closed hides the
        // headings after it, up to the end of the text.
        if (line.rfind("```", 0) == 0) {
            inCode = !inCode;
            continue;
        }
        if (inCode) {
            continue;
        }
        int level = 0;
        while (level < static_cast<int>(line.size()) &&
               line[static_cast<std::size_t>(level)] == '#') {
            ++level;
        }
        // "## Setup ##" gives level 2 and "Setup", because trailing blanks and hashes are stripped
        // below. "##Setup" fails for want of a space, "#### Setup" for its level.
        if ((level == 2 || level == 3) && line.size() > static_cast<std::size_t>(level) + 1 &&
            line[static_cast<std::size_t>(level)] == ' ') {
            std::string text = line.substr(static_cast<std::size_t>(level) + 1);
            while (!text.empty() && (text.back() == ' ' || text.back() == '#')) {
                text.pop_back();
            }
            if (!text.empty()) {
                out.push_back({level, text});
            }
        }
    }
    return out;
}

std::optional<std::filesystem::path> FindUserGuide(const std::filesystem::path& executable,
                                                   const std::filesystem::path& sourceDocs) {
    const std::filesystem::path candidates[] = {
        executable.parent_path().parent_path() / "share" / "doc" / "varkona" / "user-guide.md",
        sourceDocs.empty() ? std::filesystem::path() : sourceDocs / "user-guide.md",
    };
    for (const auto& path : candidates) {
        // With an error code, a path that cannot be examined counts as absent instead of throwing.
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace varkona
