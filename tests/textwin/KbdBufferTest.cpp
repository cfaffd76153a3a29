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

TEST(KbdBufferQueue, TypingAndBackspace) {
    KbdBuffer b;
    for (std::uint8_t c : {'a', 'b', '\b', 'c'}) {
        b.Typed(c);
    }
    EXPECT_EQ(Drain(b), "ac");

    // Nothing left to take back: the far end gets the backspaces.
    b.Typed('\b');
    b.Typed('\b');
    b.Typed('x');
    b.Typed('\b');
    EXPECT_EQ(Drain(b), "\b\b");
}

TEST(KbdBufferQueue, PasteIsLimitedInsertIsNot) {
    KbdBuffer b;
    b.Pasted(std::string(12000, 'p'));
    EXPECT_EQ(b.queue().size(), KbdBuffer::kPasteLimit);
    b.Clear();
    b.Inserted(std::string(12000, 'm'));
    EXPECT_EQ(b.queue().size(), 12000u);
    b.SetStyle(KbdBuffer::Style::Underline);
    EXPECT_TRUE(b.queue().empty());
}

// What the operator and the transmitter do to the queue, one step at a time.
struct QueueStep {
    char action;  // 't' typed, 'i' inserted, 'p' pasted, 's' sent (one byte per char of text)
    std::string text;
};

struct WaitingCase {
    const char* name;
    std::vector<QueueStep> steps;
    std::string queue;  // what is still to go out
    int waiting;        // how many characters at the end of the display wait
};

class KbdBufferWaiting : public ::testing::TestWithParam<WaitingCase> {};

TEST_P(KbdBufferWaiting, CountsTheDisplayStillQueued) {
    KbdBuffer b;
    for (const QueueStep& step : GetParam().steps) {
        switch (step.action) {
            case 't':
                for (char c : step.text) {
                    b.Typed(static_cast<std::uint8_t>(c));
                }
                break;
            case 'i':
                b.Inserted(step.text);
                break;
            case 'p':
                b.Pasted(step.text);
                break;
            case 's':
                for (char c : step.text) {
                    ASSERT_EQ(b.NextQueued(), static_cast<std::uint8_t>(c));
                }
                break;
        }
    }
    EXPECT_EQ(b.queue(), GetParam().queue);
    EXPECT_EQ(b.waitingDisplayLength(), GetParam().waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Queue, KbdBufferWaiting,
    ::testing::Values(
        WaitingCase{"Typed", {{'t', "cq de"}}, "cq de", 5},
        WaitingCase{"TypedThenPartlySent", {{'t', "cq de"}, {'s', "cq"}}, " de", 3},
        WaitingCase{"AllSent", {{'t', "cq"}, {'s', "cq"}}, "", 0},
        WaitingCase{"EnterIsOneCharacter", {{'t', "a\rb"}, {'s', "a"}}, "\rb", 2},
        WaitingCase{"ErasingWaitingText", {{'t', "abc\b\b"}, {'s', "a"}}, "", 0},
        // Nothing waits to be taken back: the backspaces go to the far end and
        // take no room in the display.
        WaitingCase{"ErasingSentText", {{'t', "ab"}, {'s', "ab"}, {'t', "\b\b"}}, "\b\b", 0},
        WaitingCase{"TypingAfterFarEndBackspace", {{'t', "a"}, {'s', "a"}, {'t', "\bx"}}, "\bx", 1},
        WaitingCase{"InsertedCrLfIsOneBreak", {{'i', "de X\r\nk"}}, "de X\r\nk", 6},
        WaitingCase{"CrSentLfLeft", {{'i', "x\r\ny"}, {'s', "x\r"}}, "\ny", 1},
        WaitingCase{"BareLfAndDoubleBreaks", {{'i', "a\n\nb\r\rc"}}, "a\n\nb\r\rc", 7},
        // A CR ending one piece and an LF starting the next are two breaks:
        // each piece is shown on its own.
        WaitingCase{"BreakAcrossPieces", {{'i', "a\r"}, {'i', "\nb"}}, "a\r\nb", 4},
        // Erasing a CR LF line break takes back both bytes.
        WaitingCase{"EraseCrLf", {{'i', "ok\r\n"}, {'t', "\b"}}, "ok", 2},
        WaitingCase{"EraseSeparateLf", {{'i', "ok\r"}, {'i', "\n"}, {'t', "\b"}}, "ok\r", 3},
        WaitingCase{"InsertedBackspaceTakesNoRoom", {{'i', "ab\bc"}}, "ab\bc", 3},
        WaitingCase{"PasteTypeAndSend",
                    {{'p', "rst 599\r\n"}, {'t', "tu"}, {'s', "rst 5"}},
                    "99\r\ntu",
                    5}),
    [](const ::testing::TestParamInfo<WaitingCase>& info) { return info.param.name; });

TEST(KbdBufferQueue, PasteBeyondTheLimitCountsOnlyWhatIsQueued) {
    KbdBuffer b;
    b.Pasted(std::string(12000, 'p'));
    EXPECT_EQ(b.waitingDisplayLength(), static_cast<int>(KbdBuffer::kPasteLimit));
    b.NextQueued();
    EXPECT_EQ(b.waitingDisplayLength(), static_cast<int>(KbdBuffer::kPasteLimit) - 1);
    b.Clear();
    EXPECT_EQ(b.waitingDisplayLength(), 0);
    b.Inserted("abc");
    b.SetStyle(KbdBuffer::Style::Underline);
    EXPECT_EQ(b.waitingDisplayLength(), 0);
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
    log.Write('e');
    log.Close();
    EXPECT_EQ(test::ReadFile(path),
              "ab\r\ncd\xC3\xA9\xE2\x82\xAC"
              "e");
    std::filesystem::remove(path);

    EXPECT_FALSE(log.Open("/nonexistent-dir/rx.txt"));
    EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace varkona
