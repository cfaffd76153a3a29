/*
 * Pins down how a line of received keyboard text is reduced to a short message of two call signs,
 * or to nothing, and how the sender is read back out of such a message.
 */
#include <gtest/gtest.h>

#include "otherprograms/FtStyleMessage.h"

namespace varkona {
namespace {

TEST(FtStyleMessage, KeyboardLinesBecomeShortMessages) {
    const struct {
        const char* line;
        const char* message;  // empty: nothing
    } cases[] = {
        {"CQ CQ de K1ABC K1ABC pse k", "CQ K1ABC"},
        {"cq cq cq de k1abc k1abc k", "CQ K1ABC"},
        {"CQ CQ CQ K1ABC K1ABC", "CQ K1ABC"},
        {"W1AW W1AW de K1ABC K1ABC kn", "W1AW K1ABC"},
        {"w1aw de dl/k1abc/p ar", "W1AW DL/K1ABC/P"},
        {"QRZ? de K1ABC", "CQ K1ABC"},
        {"K1ABC.", ""},
        {"name here is Jim, QTH Boston", ""},
        {"de K1ABC", ""},
        {"hello W1AW de K1ABC, and then W1AW de N0CALL", "W1AW N0CALL"},
        {"lem t tpmtZL1AB de K7UV name Bob", "ZL1AB K7UV"},
        {"IV e@eCQ test de EA3ZZ EA3ZZ test", "CQ EA3ZZ"},
        {"", ""},
    };
    // value_or turns a missing message into "", the table's mark for no message, so one comparison
    // serves both outcomes. The input line is printed with a failure to show which row broke.
    for (const auto& c : cases) {
        const auto m = FtStyleMessage(c.line);
        EXPECT_EQ(m.value_or(""), c.message) << c.line;
    }
}

TEST(FtStyleMessage, TheSenderIsTheLastCallSign) {
    EXPECT_EQ(SenderOfFtStyleMessage("CQ K1ABC"), "K1ABC");
    EXPECT_EQ(SenderOfFtStyleMessage("W1AW K1ABC FN42"), "K1ABC");
    EXPECT_EQ(SenderOfFtStyleMessage("CQ DX k1abc"), "K1ABC");
    EXPECT_EQ(SenderOfFtStyleMessage("hello"), "");
}

}  // namespace
}  // namespace varkona
