/*
 * Checks the set of 24 macros, twelve per key group, in each form it takes: in memory, in the
 * editor, in settings, in menus and on buttons, and in macro files. Line breaks and a final space
 * are real characters in memory but tags such as <CR> and <SP> in settings and files, so many
 * cases convert in both directions. The first argument of Label and Text picks the group, true
 * being the Ctrl keys, and the second is the key number from 1 to 12.
 */
#include "macros/MacroSet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace varkona {
namespace {

TEST(ControlTags, EncodeAndDecode) {
    struct Case {
        std::string memory, stored;
    };
    for (const auto& c : std::vector<Case>{
             {"K ", "K<SP>"},
             {"K   ", "K  <SP>"},  // only the last space is marked
             {"one\r\ntwo", "one<CR><LF>two"},
             {"a\rb\nc", "a<CR>b<LF>c"},
             {"", ""},
             {"<CALL> DE <MYCALL>", "<CALL> DE <MYCALL>"},
         }) {
        EXPECT_EQ(EncodeControlTags(c.memory), c.stored) << c.stored;
        EXPECT_EQ(DecodeControlTags(c.stored), c.memory) << c.stored;
    }
    // A typed "<CR>" becomes a real CR, wherever tags stand.
    EXPECT_EQ(DecodeControlTags("a<CR>b<SP>c<LF>"), "a\rb c\n");
}

// Opening a macro in the editor and accepting it unchanged keeps every CR
// and LF as it was; only the editor's own line breaks are CR LF.
TEST(MacroSet, EditorRoundTripKeepsLoneCrAndLf) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"a\r\nb", "a\nb"},           {"a\rb", "a<CR>b"},
        {"a\nb", "a<LF>b"},           {"x\n\r\r\ny ", "x<LF><CR>\ny "},
        {"<TX>cq<RX>", "<TX>cq<RX>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MacroTextForEditor(c.text), c.shown);
        EXPECT_EQ(MacroTextFromEditor(c.shown), c.text);
    }
    EXPECT_EQ(MacroTextFromEditor("typed<CR>tag\nend"), "typed\rtag\r\nend");
}

TEST(MacroSet, DefaultsAndSettings) {
    const MacroSet d = MacroSet::Defaults();
    EXPECT_EQ(d.Label(false, 1), "Call 1");
    EXPECT_EQ(d.Text(false, 4), "<CALL> DE <MYCALL>  ");
    EXPECT_EQ(d.Text(false, 6), "<TX>73 <CALL> DE <MYCALL> SK<CWID><RX>");
    EXPECT_EQ(d.Label(false, 12), ">>");
    EXPECT_EQ(d.Text(true, 2), "<BAND:20m>");
    EXPECT_EQ(d.Label(true, 5), "");
    EXPECT_EQ(d.Label(true, 11), "CW ID");
    EXPECT_EQ(d.Text(true, 12), "");

    // The stored key names say "Alt" for the group that menus show as Ctrl. They must keep this
    // form, or settings saved under them would no longer be found.
    EXPECT_EQ(MacroLabelKey(false, 1), "F1Label");
    EXPECT_EQ(MacroTextKey(true, 12), "AltF12Text");

    std::map<std::string, std::string> stored = {
        {"F1Label", "Hi"}, {"F1Text", "hello<CR><LF>there<SP>"}, {"AltF9Text", ""}};
    auto read = [&stored](const std::string& key, const std::string& fallback) {
        const auto it = stored.find(key);
        return it == stored.end() ? fallback : it->second;
    };
    MacroSet s = ReadMacroSet(read);
    EXPECT_EQ(s.Label(false, 1), "Hi");
    EXPECT_EQ(s.Text(false, 1), "hello\r\nthere ");
    EXPECT_EQ(s.Text(true, 9), "");                 // an empty value is an empty macro
    EXPECT_EQ(s.Label(true, 9), "Time");            // a missing key takes its default
    EXPECT_EQ(s.Text(false, 4), d.Text(false, 4));  // trailing spaces survive the default

    std::map<std::string, std::string> written;
    WriteMacro([&written](const std::string& k, const std::string& v) { written[k] = v; }, true, 3,
               "Lbl", "a\r\nb ");
    // Comparing the whole map also proves that no keys other than these two were written.
    EXPECT_EQ(written, (std::map<std::string, std::string>{{"AltF3Label", "Lbl"},
                                                           {"AltF3Text", "a<CR><LF>b<SP>"}}));
}

// The ampersand marks the digit as the menu's access key and is left out from F10 on. In a label
// it is doubled so that it shows as a character, and a tab becomes a space because a tab separates
// the two columns.
TEST(MacroSet, MenuTexts) {
    EXPECT_EQ(MacroMenuText(false, 9, "T/R"), "F&9\tT/R");
    EXPECT_EQ(MacroMenuText(false, 10, "Mark"), "F10\tMark");
    EXPECT_EQ(MacroMenuText(true, 1, "80m"), "Ctrl-F&1\t80m");
    EXPECT_EQ(MacroMenuText(true, 12, ""), "Ctrl-F12\t");
    EXPECT_EQ(MacroMenuText(false, 2, "Q&A\tx"), "F&2\tQ&&A x");
}

// An empty label leaves just the key, without a trailing space.
TEST(MacroSet, ButtonTextsShowTheKey) {
    struct Case {
        bool ctrl;
        int key;
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {false, 2, "CQ", "F2 CQ"},         {false, 12, "73", "F12 73"},
        {true, 1, "80m", "^F1 80m"},       {false, 5, "", "F5"},
        {false, 3, "Q&A\tx", "F3 Q&&A x"}, {true, 10, "Sp\xC3\xA4t", "^F10 Sp\xC3\xA4t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacroButtonText(c.ctrl, c.key, c.label), c.text) << c.label;
    }
}

class MacroFiles : public ::testing::Test {
protected:
    // Declared first because dir_ is initialised from it.
    test::TempDir tmp_;
    const std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(MacroFiles, SaveAndLoadRoundTrip) {
    MacroSet set = MacroSet::Defaults();
    set.Text(false, 1) = "two\r\nlines  ";
    set.Label(true, 12) = "Sp\xC3\xA4t";
    const auto path = dir_ / "set.mac";
    ASSERT_TRUE(SaveMacroFile(path, set));

    const std::string content = test::ReadFile(path);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. Of
    // the two final spaces in the text, only the last is written as <SP>.
    EXPECT_EQ(content.rfind("Call 1\r\ntwo<CR><LF>lines <SP>\r\nCQ\r\n", 0), 0u);
    int lines = 0;
    for (std::size_t at = content.find("\r\n"); at != std::string::npos;
         at = content.find("\r\n", at + 2)) {
        ++lines;
    }
    // A label line and a text line for each of the 24 macros.
    EXPECT_EQ(lines, 48);
    EXPECT_EQ(content.find('\n'), content.find("\r\n") + 1);

    MacroSet loaded;
    EXPECT_EQ(LoadMacroFile(path, loaded), MacroFileResult::Ok);
    EXPECT_EQ(loaded, set);
}

TEST_F(MacroFiles, ShortMissingAndForeignFiles) {
    // 30 lines with LF ends: twelve F macros and three Ctrl macros.
    std::string thirty;
    for (int i = 1; i <= 30; ++i) {
        thirty += "L" + std::to_string(i) + (i == 2 ? "<CR>x" : "") + "\n";
    }
    std::ofstream(dir_ / "short.mac", std::ios::binary) << thirty;
    MacroSet set = MacroSet::Defaults();
    EXPECT_EQ(LoadMacroFile(dir_ / "short.mac", set), MacroFileResult::ErrorReading);
    EXPECT_EQ(set.Label(false, 1), "L1");
    EXPECT_EQ(set.Text(false, 1), "L2\rx");
    EXPECT_EQ(set.Text(false, 12), "L24");
    EXPECT_EQ(set.Text(true, 3), "L30");
    EXPECT_EQ(set.Label(true, 4), "10m");  // not reached: unchanged

    // 31 lines: the label of Ctrl-F4 is taken even though its text is missing.
    std::ofstream(dir_ / "odd.mac", std::ios::binary) << thirty << "L31";
    // Reset so that values from the previous load cannot pass for new ones.
    set = MacroSet::Defaults();
    EXPECT_EQ(LoadMacroFile(dir_ / "odd.mac", set), MacroFileResult::ErrorReading);
    EXPECT_EQ(set.Label(true, 4), "L31");
    EXPECT_EQ(set.Text(true, 4), "<BAND:10m>");

    // Written elsewhere in Latin-1.
    std::string latin;
    for (int i = 0; i < 48; ++i) {
        // The bytes FC and DF are not valid UTF-8 here, so the label is converted on loading and
        // each becomes two bytes.
        latin += (i == 0 ? "Gr\xFC\xDF" : "x") + std::string("\r\n");
    }
    std::ofstream(dir_ / "latin.mac", std::ios::binary) << latin;
    EXPECT_EQ(LoadMacroFile(dir_ / "latin.mac", set), MacroFileResult::Ok);
    EXPECT_EQ(set.Label(false, 1), "Gr\xC3\xBC\xC3\x9F");

    const MacroSet before = set;
    EXPECT_EQ(LoadMacroFile(dir_ / "none.mac", set), MacroFileResult::CannotOpen);
    // A directory gives the same result as a missing file, and neither may change the set.
    EXPECT_EQ(LoadMacroFile(dir_, set), MacroFileResult::CannotOpen);
    EXPECT_EQ(set, before);
    EXPECT_FALSE(SaveMacroFile(dir_ / "no" / "such.mac", set));
}

}  // namespace
}  // namespace varkona
