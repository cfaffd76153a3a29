#include "app/UserGuide.h"

#include <system_error>

namespace varkona {

std::optional<std::filesystem::path> FindUserGuide(const std::filesystem::path& executable,
                                                   const std::filesystem::path& sourceDocs) {
    const std::filesystem::path candidates[] = {
        executable.parent_path().parent_path() / "share" / "doc" / "varkona" / "user-guide.md",
        sourceDocs.empty() ? std::filesystem::path() : sourceDocs / "user-guide.md",
    };
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
            return path;
        }
    }
    return std::nullopt;
}

}  // namespace varkona
