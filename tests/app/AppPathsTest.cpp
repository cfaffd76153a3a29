/*
 * Checks which folders the XDG variables and HOME lead to, and that the configuration folder is
 * created closed to other users. The tests steer the lookup through the process environment alone,
 * so they must not share a process with threads that read it.
 */
#include "app/AppPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace varkona {
namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("varkona-paths-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
};

TEST_F(AppPathsTest, FollowsXdgVariablesAndCreatesPrivateFolders) {
    setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    auto config = ConfigDir();
    auto data = DataDir();
    ASSERT_TRUE(config && data);
    EXPECT_EQ(*config, root / "cfg" / "varkona");
    EXPECT_EQ(*data, root / "data" / "varkona");
    struct stat st {};
    ASSERT_EQ(stat(config->c_str(), &st), 0);
    // 0077 masks the group and other bits: 0700 passes, while 0755 leaves 0055 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(AppPathsTest, RelativeXdgValueFallsBackToHome) {
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    const char* oldHome = getenv("HOME");
    std::string saved = oldHome ? oldHome : "";
    setenv("HOME", root.c_str(), 1);
    auto config = ConfigDir();
    // HOME goes back before the assertion, which leaves the test on failure and would otherwise
    // keep HOME on a removed folder.
    if (oldHome) {
        setenv("HOME", saved.c_str(), 1);
    }
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, root / ".config" / "varkona");
}

}  // namespace
}  // namespace varkona
