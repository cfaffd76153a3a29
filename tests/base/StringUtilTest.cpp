/*
 * Checks the string helpers on small tables and edge cases, such as empty input, line breaks and a
 * replacement that contains the text searched for.
 */
#include "base/StringUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace varkona {
namespace {

TEST(StringUtilTest, TrimBlanksKeepsLineBreaksAndTrimSpaceDropsThem) {
    struct Case {
        std::string_view text, blanks, space;
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  K1ABC\t", "K1ABC", "K1ABC"},
        {"\r\nK1ABC \r\n", "\r\nK1ABC \r\n", "K1ABC"},
        {" a b ", "a b", "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text), c.blanks) << '"' << c.text << '"';
        EXPECT_EQ(TrimSpace(c.text), c.space) << '"' << c.text << '"';
    }
}

TEST(StringUtilTest, ReplaceAllCountsAndNeverRescans) {
    // Starts at a value no count can have, so the first check proves it was written.
    int count = -1;
    EXPECT_EQ(ReplaceAll("<CR><CR>x", "<CR>", "\r", &count), "\r\rx");
    EXPECT_EQ(count, 2);
    // Scanning its own output would never end here, as each replacement holds another match.
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa", &count), "aaaaaa");
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ReplaceAll("abc", "", "x", &count), "abc");
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(ReplaceAll("abc", "b", "b", &count), "abc");
    EXPECT_EQ(count, 7);  // find == replacement leaves the count alone
}

}  // namespace
}  // namespace varkona
