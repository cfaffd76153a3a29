/*
 * Checks the rules for received text with fixed inputs: what a byte does given the one before it,
 * how a captured word is cleaned, classed and matched to a log field, how a selection widens over
 * a slashed call, and how storing a word changes the fields. The caller holds the state these
 * functions work on, such as the previous byte or the selection's edges.
 */
#include "textwin/RxTextRules.h"

#include <gtest/gtest.h>

#include <string>

namespace varkona {
namespace {

// Feeds a byte sequence through the append rules the way a receive view does.
std::string Render(const std::string& in) {
    std::string shown;
    std::uint8_t prev = 0;
    for (char ch : in) {
        const auto c = static_cast<std::uint8_t>(ch);
        switch (ClassifyRxChar(prev, c)) {
            case RxAppend::Drop:
                continue;  // a dropped code does not count as the previous character
            case RxAppend::Swallow:
                // A swallowed code does become the previous character. In "\r\n\r\n" the first LF
                // is swallowed, the second CR then follows an LF and is swallowed too, and so is
                // the last LF, leaving one '|'.
                break;
            case RxAppend::Backspace:
                if (!shown.empty()) {
                    shown.pop_back();
                }
                break;
            case RxAppend::LineBreak:
                shown += '|';
                break;
            case RxAppend::Insert:
                shown += (c == '\n' ? '|' : ch);
                break;
        }
        prev = c;
    }
    return shown;
}

TEST(RxTextRules, LineBreakPairsAndControlCodes) {
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"ab\r\ncd", "ab|cd"},
        {"ab\n\rcd", "ab|cd"},
        {"ab\r\rcd", "ab||cd"},
        {"a\a\x1b"
         "b",
         "ab"},
        {"abc\bd", "abd"},
        {"a\tb", "a\tb"},
        {"\xae\xe9", "\xae\xe9"},
        {"\r\n\r\n", "|"},
        {"\r\nx\r\n", "|x|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(c.in), c.shown) << c.in;
    }
}

TEST(RxTextRules, CleaningAndClasses) {
    EXPECT_EQ(CleanCapturedText("  dl1abc\r\n "), "dl1abc");
    EXPECT_EQ(CleanCapturedText("a\rb"), "a b");
    EXPECT_EQ(CleanCapturedText("   "), "");

    EXPECT_TRUE(ClassifyWord("DL/G4ABC/P").callLike);
    EXPECT_FALSE(ClassifyWord("599").callLike);
    EXPECT_TRUE(ClassifyWord("599").reportLike);
    EXPECT_FALSE(ClassifyWord("5999").reportLike);
    EXPECT_TRUE(ClassifyWord("Hans").nameLike);
    // Accented letters (bytes on the air) count as letters of a name.
    EXPECT_TRUE(ClassifyWord("J\xFCrgen").nameLike);
    EXPECT_TRUE(ClassifyWord("\xC9lo\xEFse").nameLike);
    // Letters and a digit do not make a call here: the accented letter rules it out, as the hyphen
    // does in the last check.
    EXPECT_FALSE(ClassifyWord("J\xFCrgen1").callLike);
    EXPECT_FALSE(ClassifyWord("5\xD7"
                              "5")
                     .nameLike);  // the multiplication sign is no letter
    EXPECT_FALSE(ClassifyWord("g4-abc").callLike);
}

// Shift and Alt leave a call where it is, while either one turns a received report into a sent
// one.
TEST(RxTextRules, CaptureFieldByWordAndModifiers) {
    struct Case {
        const char* word;
        bool shift, alt;
        QsoField field;
    } cases[] = {
        {"g4abc", false, false, QsoField::Call},    {"g4abc", true, true, QsoField::Call},
        {"599", false, false, QsoField::RstRcvd},   {"599", true, false, QsoField::RstSent},
        {"599", false, true, QsoField::RstSent},    {"Hans", false, false, QsoField::Name},
        {"Hans", true, false, QsoField::Qth},       {"Hans", false, true, QsoField::Notes},
        {"Bad Ems", false, false, QsoField::Notes}, {"Bad Ems", true, false, QsoField::Qth},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseCaptureField(c.word, c.shift, c.alt), c.field) << c.word;
    }
}

TEST(RxTextRules, SelectionGrowsOverSlashedCall) {
    const std::string text = "de dl/g4abc/p pse";
    int start = 6;  // "g4abc" as the control selects it
    int end = 11;
    // Both edges are changed in place, and `end` is exclusive. They touch the slashes at 5 and 11,
    // so 6 to 11 becomes 3 to 13.
    ExtendOverCallSeparators(text, start, end);
    EXPECT_EQ(text.substr(start, end - start), "dl/g4abc/p");

    start = 3;  // "dl" alone: only the right edge touches a '/'
    end = 5;
    ExtendOverCallSeparators(text, start, end);
    EXPECT_EQ(text.substr(start, end - start), "dl/g4abc/p");

    // Neither edge touches a '/', so the selection stays as it is.
    start = 0;
    end = 2;
    ExtendOverCallSeparators(text, start, end);
    EXPECT_EQ(text.substr(start, end - start), "de");
}

TEST(RxTextRules, StoringWords) {
    QsoTextFields f{"OLD1", "Ann", "Rome", "wx fb", "599", "579"};
    int lookups = 0;
    auto lookup = [&](QsoTextFields& q) {
        ++lookups;
        q.name = "Bob";  // what the log remembers of this station
        q.notes = "from log";
    };
    // A new call drops the old contact's values. The name must not be cleared after the look-up,
    // or Bob would be lost, while the notes are.
    StoreCapturedWord(f, QsoField::Call, "dl/g4abc/p", lookup);
    EXPECT_EQ(f.call, "DL/G4ABC/P");
    EXPECT_EQ(f.name, "Bob");
    EXPECT_EQ(f.qth, "");
    EXPECT_EQ(f.notes, "");  // cleared after the look-up
    EXPECT_EQ(f.rstSent, "");
    EXPECT_EQ(lookups, 1);

    // Words for Qth are joined with a space, whereas the name below replaces Bob.
    StoreCapturedWord(f, QsoField::Qth, "Bad");
    StoreCapturedWord(f, QsoField::Qth, "Ems");
    StoreCapturedWord(f, QsoField::Name, "Carl");
    StoreCapturedWord(f, QsoField::RstRcvd, "599");
    EXPECT_EQ(f.qth, "Bad Ems");
    EXPECT_EQ(f.name, "Carl");

    // The look-up is passed but must not run, since it would put Bob back over Carl.
    AddOtherCall(f, "on4xyz", lookup);
    EXPECT_EQ(f.call, "DL/G4ABC/P AND ON4XYZ");
    EXPECT_EQ(f.name, "Carl");  // a joined call keeps the contact
    EXPECT_EQ(f.rstRcvd, "599");
    EXPECT_EQ(lookups, 1);

    // With no call to join, the word becomes the call itself, without an AND.
    QsoTextFields empty;
    AddOtherCall(empty, "k1abc");
    EXPECT_EQ(empty.call, "K1ABC");
}

}  // namespace
}  // namespace varkona
