#include "support/TempDir.h"
#include "textwin/KbdBuffer.h"
#include "textwin/RxLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace varkona {
namespace {

std::string Drain(KbdBuffer& b) {
    std::string out;
    while (auto c = b.NextQueued()) {
        out.push_back(static_cast<char>(*c));
    }
    return out;
}

// What the screen and the transmitter do to the queue, one step at a time.
struct QueueStep {
    char action;       // 'i' inserted at the end, 'r' replaced, 'e' sent text erased, 's' sent
    std::string text;  // 'i', 'r': the bytes put in; 's': the bytes expected out
    int first = 0;     // 'r': the first waiting character replaced
    int count = 0;     // 'r': how many; 'e': how many sent characters were erased
};

struct WaitingCase {
    const char* name;
    std::vector<QueueStep> steps;
    std::string queue;  // what is still to go out
    int waiting;        // how many characters at the end of the display wait
};

class KbdBufferWaiting : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(KbdBufferWaiting, FollowsTheWaitingText) {
    KbdBuffer b;
    for (const QueueStep& step : GetParam().steps) {
        switch (step.action) {
            case 'i':
                b.Inserted(step.text);
                break;
            case 'r':
                b.ReplaceWaiting(step.first, step.count, step.text);
                break;
            case 'e':
                b.EraseSent(step.count);
                break;
            case 's':
                for (char c : step.text) {
                    ASSERT_EQ(b.NextQueued(), static_cast<std::uint8_t>(c));
                }
                break;
        }
    }
    EXPECT_EQ(b.waitingDisplayLength(), GetParam().waiting);
    EXPECT_EQ(Drain(b), GetParam().queue);  // what the transmitter is given
    EXPECT_EQ(b.waitingDisplayLength(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Queue, KbdBufferWaiting,
    ::testing::Values(
        WaitingCase{"Typed", {{'i', "cq de"}}, "cq de", 5},
        WaitingCase{"TypedThenPartlySent", {{'i', "cq de"}, {'s', "cq"}}, " de", 3},
        WaitingCase{"AllSent", {{'i', "cq"}, {'s', "cq"}}, "", 0},
        WaitingCase{"EnterIsOneCharacter", {{'i', "a\rb"}, {'s', "a"}}, "\rb", 2},
        WaitingCase{"ErasingWaitingText", {{'i', "abc"}, {'r', "", 1, 2}, {'s', "a"}}, "", 0},
        // Edits in the middle of what waits land where the screen shows them.
        WaitingCase{
            "ReplacedInTheMiddle", {{'i', "hello wrold"}, {'r', "or", 7, 2}}, "hello world", 11},
        WaitingCase{
            "InsertedInTheMiddle", {{'i', "cq cq"}, {'s', "c"}, {'r', " de", 1, 0}}, "q de cq", 7},
        // Sent text erased: the backspaces go to the far end first and take
        // no room in the display.
        WaitingCase{"ErasingSentText", {{'i', "ab"}, {'s', "ab"}, {'e', "", 0, 2}}, "\b\b", 0},
        WaitingCase{"TypingAfterFarEndBackspace",
                    {{'i', "a"}, {'s', "a"}, {'e', "", 0, 1}, {'i', "x"}},
                    "\bx",
                    1},
        WaitingCase{
            "BackspacesGoBeforeWhatWaits", {{'i', "ab"}, {'s', "a"}, {'e', "", 0, 1}}, "\bb", 1},
        WaitingCase{"EditAfterBackspacesKeepsThem",
                    {{'i', "a"}, {'s', "a"}, {'e', "", 0, 1}, {'i', "xy"}, {'r', "z", 0, 1}},
                    "\bzy",
                    2},
        WaitingCase{"InsertedCrLfIsOneBreak", {{'i', "de X\r\nk"}}, "de X\r\nk", 6},
        WaitingCase{"CrSentLfLeft", {{'i', "x\r\ny"}, {'s', "x\r"}}, "\ny", 1},
        WaitingCase{"BareLfAndDoubleBreaks", {{'i', "a\n\nb\r\rc"}}, "a\n\nb\r\rc", 7},
        // A CR ending one piece and an LF starting the next are two breaks:
        // each piece is shown on its own.
        WaitingCase{"BreakAcrossPieces", {{'i', "a\r"}, {'i', "\nb"}}, "a\r\nb", 4},
        // Erasing a CR LF line break takes back both bytes.
        WaitingCase{"EraseCrLf", {{'i', "ok\r\n"}, {'r', "", 2, 1}}, "ok", 2},
        WaitingCase{"EraseSeparateLf", {{'i', "ok\r"}, {'i', "\n"}, {'r', "", 3, 1}}, "ok\r", 3},
        WaitingCase{"InsertedBackspaceTakesNoRoom", {{'i', "ab\bc"}}, "ab\bc", 3}),
    [](const ::testing::TestParamInfo<WaitingCase>& info) { return info.param.name; });

TEST(KbdBufferQueue, ClearAndStyleForgetTheQueue) {
    KbdBuffer b;
    b.Inserted(std::string(12000, 'p'));
    EXPECT_EQ(b.waitingDisplayLength(), 12000);
    b.NextQueued();
    EXPECT_EQ(b.waitingDisplayLength(), 11999);
    b.Clear();
    EXPECT_EQ(b.waitingDisplayLength(), 0);
    b.Inserted("abc");
    b.SetStyle(KbdBuffer::Style::Underline);
    EXPECT_EQ(b.waitingDisplayLength(), 0);
    EXPECT_TRUE(b.queue().empty());
}

TEST(KbdBufferUnderline, SendsTextAndLineBreaks) {
    KbdBuffer b(KbdBuffer::Style::Underline);
    std::string text = "ab\ncd\r\ne";
    std::string sent;
    std::vector<int> advances;
    while (auto c = b.NextUnderlined(text)) {
        sent.push_back(static_cast<char>(*c));
        advances.push_back(b.lastAdvance());
    }
    EXPECT_EQ(sent, "ab\rcd\re");
    EXPECT_EQ(advances, (std::vector<int>{1, 1, 1, 1, 1, 2, 1}));
    EXPECT_EQ(b.sentPosition(), 8);

    // Text typed later is picked up where the sender stopped.
    text += "fg";
    EXPECT_EQ(b.NextUnderlined(text), std::uint8_t{'f'});

    // Text shortened by a clear elsewhere: the position follows.
    EXPECT_EQ(b.NextUnderlined("ab"), std::nullopt);
    EXPECT_EQ(b.sentPosition(), 2);
}

TEST(KbdBufferUnderline, BackspaceOverSentText) {
    KbdBuffer b(KbdBuffer::Style::Underline);
    const std::string text = "cq";
    while (b.NextUnderlined(text)) {
    }
    using A = KbdBuffer::BackspaceAction;
    EXPECT_EQ(b.Backspace(2, 1, false), A::Ignore);  // caret inside sent text
    EXPECT_EQ(b.Backspace(2, 2, false), A::EraseSent);
    EXPECT_EQ(b.sentPosition(), 1);
    EXPECT_EQ(b.Backspace(1, 1, false), A::EraseSent);
    EXPECT_EQ(b.Backspace(0, 0, false), A::Ignore);
    // The owed backspaces go out before anything typed after them.
    EXPECT_EQ(b.NextUnderlined("x"), std::uint8_t{8});
    EXPECT_EQ(b.NextUnderlined("x"), std::uint8_t{8});
    EXPECT_EQ(b.NextUnderlined("x"), std::uint8_t{'x'});

    // With unsent text left, backspace edits it but never reaches back into sent text.
    EXPECT_EQ(b.Backspace(3, 3, false), A::Normal);
    EXPECT_EQ(b.Backspace(3, 1, false), A::Ignore);
    EXPECT_EQ(b.Backspace(3, 0, true), A::Ignore);

    b.PrepareTransmission();
    EXPECT_EQ(b.pendingBackspaces(), 0);
}

TEST(KbdBufferUnderline, ChangedSentTextIsErasedAndSentAgain) {
    KbdBuffer b(KbdBuffer::Style::Underline);
    while (b.NextUnderlined("hello")) {
    }
    b.SentTextChanged(7);  // after the sent text: nothing owed
    EXPECT_EQ(b.sentPosition(), 5);
    b.SentTextChanged(2);
    std::string out;
    while (auto c = b.NextUnderlined("heLLo")) {
        out.push_back(static_cast<char>(*c));
    }
    EXPECT_EQ(out, "\b\b\bLLo");
}

TEST(RxLog, AppendsUtf8WithCrLfAndIgnoresWritesWhenClosed) {
    const test::TempDir tmp;
    const auto path = tmp / "rxlog.txt";
    RxLog log;
    log.Write('z');  // closed: nothing happens
    ASSERT_TRUE(log.Open(path.string()));
    // Bytes on the air are Windows-1252; the file is UTF-8.
    for (char c : std::string("ab\ncd\xE9\x80")) {
        log.Write(static_cast<std::uint8_t>(c));
    }
    log.Close();
    ASSERT_TRUE(log.Open(path.string()));  // reopening appends
    // Every line break, CR LF and LF CR included, is one CR LF.
    for (char c : std::string("e\r\nf\rg\n\rh")) {
        log.Write(static_cast<std::uint8_t>(c));
    }
    log.Close();
    EXPECT_EQ(test::ReadFile(path),
              "ab\r\ncd\xC3\xA9\xE2\x82\xAC"
              "e\r\nf\r\ng\r\nh");
    std::filesystem::remove(path);

    EXPECT_FALSE(log.Open("/nonexistent-dir/rx.txt"));
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace varkona
