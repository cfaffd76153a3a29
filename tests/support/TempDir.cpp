/*
 * Gives a test its own folder and handles whole files as bytes. The constructor creates the folder
 * or ends the process, so path_ names a folder that was really made. The destructor restores the
 * owner's rights before it removes the tree, passing errors to `ec` instead of throwing.
 */
#include "support/TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace varkona::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varkona-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        // Nothing a test does without its folder is meaningful.
        std::perror("mkdtemp");
        std::abort();
    }
    // mkdtemp() has replaced the X's in place, so `pattern` now holds the real name.
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken the owner's rights away to provoke a failure.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Rights are added before increment() descends into the folder. Links are left out because
        // permissions() would follow them and change their target.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    // The iterator yields only what is inside path_, so the top folder needs its own call.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace varkona::test
