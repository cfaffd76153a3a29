/*
 * Works out the folders the program uses and creates the writable ones. The config and data
 * folders come from an XDG variable or a path under HOME and then pass through one shared creation
 * step; the runtime folder gets checks of owner and mode on top. Shipped files are searched for
 * from the path of the running executable. Callers must be ready for nullopt, which stands for a
 * folder that is missing or unusable.
 */
#include "base/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace varkona {

namespace {

std::optional<std::filesystem::path> Home() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; otherwise the folders would end up relative to the current
    // directory.
    if (home == nullptr || *home == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(home);
}

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> XdgBase(const char* var, const char* fallbackUnderHome) {
    const char* value = std::getenv(var);
    if (value != nullptr && value[0] == '/') {
        return std::filesystem::path(value);
    }
    auto home = Home();
    if (!home) {
        return std::nullopt;
    }
    return *home / fallbackUnderHome;
}

std::optional<std::filesystem::path> MakePrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    // With this mask the folders created here get mode 0700, missing parents included. The mask
    // belongs to the whole process, so it is put back at once. Folders that already exist keep
    // their mode.
    const auto old = umask(077);
    std::filesystem::create_directories(dir, ec);
    umask(old);
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        return std::nullopt;
    }
    return dir;
}

}  // namespace

std::optional<std::filesystem::path> ConfigDir() {
    auto base = XdgBase("XDG_CONFIG_HOME", ".config");
    if (!base) {
        return std::nullopt;
    }
    return MakePrivateDir(*base / "varkona");
}

std::optional<std::filesystem::path> DataDir() {
    auto base = XdgBase("XDG_DATA_HOME", ".local/share");
    if (!base) {
        return std::nullopt;
    }
    return MakePrivateDir(*base / "varkona");
}

std::optional<std::filesystem::path> RuntimeDir() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path dir;
    if (value != nullptr && value[0] == '/') {
        dir = std::filesystem::path(value) / "varkona";
    } else {
        // The user id keeps the folders of different users apart in the shared /tmp.
        dir = std::filesystem::path("/tmp") / ("varkona-" + std::to_string(getuid()));
    }
    auto made = MakePrivateDir(dir);
    if (!made) {
        return std::nullopt;
    }
    // Sockets live here: the folder must be ours alone.
    struct stat st {};
    // lstat does not follow links, so a symbolic link under this name is refused although
    // MakePrivateDir accepts one that leads to a folder.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        return std::nullopt;
    }
    // A folder made earlier may be open to group or others; it is narrowed to 0700, and refused
    // when that fails.
    if ((st.st_mode & 0077) != 0 && chmod(dir.c_str(), 0700) != 0) {
        return std::nullopt;
    }
    return made;
}

std::optional<std::filesystem::path> ShippedDataDirFor(const std::filesystem::path& executable) {
    std::error_code ec;
    const std::filesystem::path bin = executable.parent_path();
    // For /usr/bin/prog this tests /usr/share/varkona. The installed layout is tried before any
    // build folder.
    if (auto installed = bin.parent_path() / "share" / "varkona";
        std::filesystem::is_directory(installed, ec)) {
        return installed;
    }
    // A developer's build: the programs sit in subfolders of the build folder,
    // which the build marks with its CMakeCache.txt.
    for (auto dir = bin; !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (std::filesystem::is_regular_file(dir / "CMakeCache.txt", ec)) {
            auto built = dir / "share" / "varkona";
            if (std::filesystem::is_directory(built, ec)) {
                return built;
            }
            // Only the nearest marked folder counts; those above it are not tried.
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ShippedDataDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !self.is_absolute()) {
        return std::nullopt;
    }
    return ShippedDataDirFor(self);
}

std::filesystem::path FollowLinks(std::filesystem::path path) {
    std::error_code ec;
    // The limit ends a circle of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(path, ec); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            break;
        }
        // A relative target starts from the folder that holds the link: /a/cfg pointing to b/x
        // gives /a/b/x.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace varkona
