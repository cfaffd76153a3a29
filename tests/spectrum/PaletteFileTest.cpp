/*
 * Covers writing palette files, parsing single lines and reading whole files, good and bad. The
 * fixture gives each test its own temporary directory, and the last test reads the palettes that
 * ship with the program. A colour is one integer with the first number of a line in the low byte,
 * the second times 256 and the third times 65536.
 */
#include "spectrum/PaletteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace varkona {
namespace {

class PaletteFileTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& text) {
        const auto p = dir_ / "test.pal";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps line ends as given, and each call replaces the
        // previous file.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Must be declared before dir_, which is initialised from it.
    test::TempDir tmp_;
    const std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(PaletteFileTest, WrittenFilesReadBackIdenticallyInTheFixedLayout) {
    WaterfallPalette::Points points = WaterfallPalette::DefaultPoints();
    // Three different channel values, so a swapped byte order would show up in the text as well as
    // in the read-back.
    points[3] = 1 + 256 * 20 + 65536 * 255;
    const auto p = dir_ / "round.pal";
    ASSERT_TRUE(WritePaletteFile(p, points));
    std::ifstream in(p, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Three numbers padded to three characters, two semicolons and a line feed make 12 characters.
    EXPECT_EQ(text.substr(0, 12), "  0;  0;  0\n");
    EXPECT_NE(text.find("  1; 20;255\n"), std::string::npos);
    WaterfallPalette::Points back{};
    const PaletteReadResult r = ReadPaletteFile(p, back);
    EXPECT_EQ(r.status, PaletteReadStatus::Ok);
    EXPECT_EQ(back, points);
}

TEST(PaletteLine, ReadsCNotationThreeCharactersAndTheLowEightBits) {
    struct Case {
        const char* line;
        bool ok;
        int colour;
    };
    // 999 is 3 * 256 + 231, so its low eight bits give 231, and -1 gives 255.
    const Case cases[] = {
        {"  1;  2;  3", true, 1 + 2 * 256 + 3 * 65536},
        {"1;2;3", true, 1 + 2 * 256 + 3 * 65536},          // no blanks
        {"010;0x1;  7\r", true, 8 + 1 * 256 + 7 * 65536},  // octal, hex, CR LF
        {"999;  0;  0", true, 999 & 0xff},                 // low 8 bits
        {"-1;  0;  0", true, 0xff},
        {"  1,  2,  3", false, 0},
        {"  1;  2", false, 0},
        {"red;green;blue", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int colour = -1;
        EXPECT_EQ(ParsePaletteLine(c.line, colour), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(colour, c.colour) << c.line;
        }
    }
}

TEST_F(PaletteFileTest, AShortOrGarbledFileStopsWhereItGoesWrong) {
    std::string eight;
    for (int i = 0; i < 8; ++i) {
        eight += " 10; 20; 30\n";
    }
    struct Case {
        std::string text;
        PaletteReadStatus status;
        int read;
    };
    // The count of points read is also the index of the line that failed: garbage on the second
    // line leaves one good point.
    const Case cases[] = {
        {eight, PaletteReadStatus::MissingLine, 8},
        {" 10; 20; 30\ngarbage\n", PaletteReadStatus::WrongFormat, 1},
        {"", PaletteReadStatus::MissingLine, 0},
    };
    for (const Case& c : cases) {
        WaterfallPalette::Points points = WaterfallPalette::DefaultPoints();
        const PaletteReadResult r = ReadPaletteFile(Write(c.text), points);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.pointsRead, c.read) << c.text;
        // Eight good lines fill points 0 to 7, so 8 is the first that must keep its default.
        EXPECT_EQ(points[8], WaterfallPalette::DefaultPoints()[8]) << "later points untouched";
    }
    WaterfallPalette::Points points{};
    EXPECT_EQ(ReadPaletteFile(dir_ / "missing.pal", points).status, PaletteReadStatus::CannotOpen);
}

TEST(ShippedPalettes, EveryShippedPaletteReads) {
    const std::filesystem::path dir = VARKONA_PALETTE_DIR;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        WaterfallPalette::Points points{};
        // Each directory entry must parse, so a file of another kind placed there fails the test.
        EXPECT_EQ(ReadPaletteFile(e.path(), points).status, PaletteReadStatus::Ok) << e.path();
        ++files;
    }
    // Without this an empty directory would pass, as the loop would check nothing.
    EXPECT_GE(files, 2);
}

}  // namespace
}  // namespace varkona
