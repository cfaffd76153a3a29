/*
 * Checks two functions of the user guide code: one lists the headings found in Markdown text, the
 * other picks which guide file to show, given the program's path and a source folder.
 */
#include "app/UserGuide.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace varkona {
namespace {

TEST(UserGuide, ContentsAreTheSectionHeadingsOutsideCode) {
    // Seven lines start with #, and three survive: the title and the four-# line have the wrong
    // level, one sits inside the fence and one lacks the space. The kept ones lose their carriage
    // return or closing ##.
    const auto contents = GuideContents(
        "# Title\n## Getting on the air\r\ntext\n```sh\n## not a heading\n```\n"
        "### First start ##\n#### too deep\n##no space\n## Keys\n");
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0].text, "Getting on the air");
    EXPECT_EQ(contents[0].level, 2);
    EXPECT_EQ(contents[1].text, "First start");
    EXPECT_EQ(contents[1].level, 3);
    EXPECT_EQ(contents[2].text, "Keys");
}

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
    // From here both copies exist, so the result shows which one wins, not merely which one is
    // there.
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
