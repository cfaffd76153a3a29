#pragma once

#include <filesystem>
#include <string>

namespace varkona::test {

// A private folder under the system's temporary folder, removed with
// everything in it (read-only entries too) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The path of `name` in the folder, as a string.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The whole file as bytes (empty when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);
// Replaces the file's contents with `bytes`.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace varkona::test
