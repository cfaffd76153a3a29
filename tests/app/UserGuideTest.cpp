#include "app/UserGuide.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace varkona {
namespace {

TEST(UserGuide, InstalledCopyFirstThenTheSourceTree) {
    test::TempDir tmp;
    const auto root = tmp.Path();
    const auto installed = root / "usr" / "share" / "doc" / "varkona" / "user-guide.md";
    const auto source = root / "src" / "docs";
    const auto program = root / "usr" / "bin" / "varkona";
    std::filesystem::create_directories(source);
    std::ofstream(source / "user-guide.md") << "# guide\n";
    // Run from a build tree: nothing installed beside it.
    EXPECT_EQ(FindUserGuide(program, source), source / "user-guide.md");
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "# guide\n";
    EXPECT_EQ(FindUserGuide(program, source), installed);
    std::filesystem::remove(installed);
    std::filesystem::remove(source / "user-guide.md");
    EXPECT_EQ(FindUserGuide(program, source), std::nullopt);
    EXPECT_EQ(FindUserGuide(program, {}), std::nullopt);
}

}  // namespace
}  // namespace varkona
