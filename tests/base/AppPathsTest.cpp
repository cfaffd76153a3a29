/*
 * Checks where the program looks for its configuration, user data and shipped files, using a
 * temporary folder as the root of each layout. The folder lookups are steered through environment
 * variables, which belong to the whole process and so have to be put back after use. The shipped
 * data lookup takes the program's path as an argument instead.
 */
#include "base/AppPaths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace varkona {
namespace {

class AppPathsTest : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    test::TempDir tmp_;
    // Initialised from tmp_, so it must stay declared after it.
    const std::filesystem::path root = tmp_.Path();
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
    // The mask keeps the group and other bits: mode 0700 leaves 0, while 0755 would leave 0055 and
    // fail.
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(AppPathsTest, RelativeXdgValueFallsBackToHome) {
    setenv("XDG_CONFIG_HOME", "relative/path", 1);
    const char* oldHome = getenv("HOME");
    // Copied because the setenv below may invalidate the text getenv returned.
    std::string saved = oldHome ? oldHome : "";
    setenv("HOME", root.c_str(), 1);
    auto config = ConfigDir();
    // HOME is restored before the assertion, which would leave the test early on failure.
    if (oldHome) {
        setenv("HOME", saved.c_str(), 1);
    }
    ASSERT_TRUE(config);
    EXPECT_EQ(*config, root / ".config" / "varkona");
}

TEST_F(AppPathsTest, ShippedDataIsFoundBesideTheProgram) {
    namespace fs = std::filesystem;
    auto make = [&](const fs::path& rel) { fs::create_directories(root / rel); };
    // An ofstream does not create folders, so the parent is made first.
    auto touch = [&](const fs::path& rel) {
        make(rel.parent_path());
        std::ofstream(root / rel) << "x";
    };
    // An installation moved under a build folder still uses its own files.
    make("opt/v/bin");
    make("opt/v/share/varkona");
    touch("build/CMakeCache.txt");
    make("build/share/varkona");
    make("build/src/cli");
    make("build/stage/usr/bin");
    make("build/stage/usr/share/varkona");
    make("bare/bin");
    touch("nodata/CMakeCache.txt");
    make("nodata/src/cli");

    struct Case {
        const char* program;
        std::optional<fs::path> want;
    };
    // The program files are never created, only folders around them, so the answer has to come
    // from the path and its surroundings.
    const Case cases[] = {
        {"opt/v/bin/varkona-cli", root / "opt/v/share/varkona"},
        {"build/src/cli/varkona-cli", root / "build/share/varkona"},
        {"build/stage/usr/bin/varkona-cli", root / "build/stage/usr/share/varkona"},
        {"bare/bin/varkona-cli", std::nullopt},
        {"nodata/src/cli/varkona-cli", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShippedDataDirFor(root / c.program), c.want) << c.program;
    }
}

}  // namespace
}  // namespace varkona
