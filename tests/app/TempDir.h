/*
 * Gives tests a scratch folder tied to an object's lifetime, plus whole-file read and write
 * helpers for setting up and checking what is on disk.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace varkona::testing {

// A private folder under the system temp folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the XXXXXX in this buffer with the characters it picked, so the string
        // must be writable and dir is taken from it afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "varkona-app-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) {
            dir = tmpl;
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // The error_code overloads keep a failed cleanup from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir, ec);
    }
    const std::filesystem::path& Path() const { return dir; }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }

private:
    std::filesystem::path dir;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace varkona::testing
