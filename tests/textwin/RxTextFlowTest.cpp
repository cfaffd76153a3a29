/*
 * Plays short scripts of received text, sent text and break requests through an RxTextFlow and
 * compares the text that results. Feed answers each byte with a step, which the helper applies to
 * a string: first a line break if the step asks for one, then the action. The helper draws nothing
 * on BreakLine, so a requested break shows up only through a later Feed.
 */
#include "textwin/RxTextFlow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varkona {
namespace {

// Events for a view: "r:text" received text, "s:text" the transmitter's
// echo, "/" a line break request (a retune, a transmission's start or end).
// The rendering shows line breaks as '|' and sent text inside [ ].
std::string Render(const std::vector<std::string>& events) {
    RxTextFlow flow;
    std::string shown;
    // Grows and shrinks together with `shown`, or the brackets would land on the wrong characters.
    std::vector<bool> sent;  // per character of `shown`
    for (const std::string& e : events) {
        if (e == "/") {
            flow.BreakLine();
            continue;
        }
        const RxOrigin origin = e[0] == 's' ? RxOrigin::Sent : RxOrigin::Received;
        for (char ch : e.substr(2)) {
            const RxStep step = flow.Feed(static_cast<std::uint8_t>(ch), origin);
            // Comes before the action, so that the break stands in front of the character that
            // brought it out.
            if (step.newLineFirst) {
                shown += '|';
                sent.push_back(false);
            }
            switch (step.action) {
                case RxAppend::Drop:
                case RxAppend::Swallow:
                    break;
                case RxAppend::Backspace:
                    // The helper would delete a '|' like any other character, so keeping a
                    // backspace on its own line is up to the flow.
                    if (!shown.empty()) {
                        shown.pop_back();
                        sent.pop_back();
                    }
                    break;
                case RxAppend::LineBreak:
                    shown += '|';
                    sent.push_back(false);
                    break;
                case RxAppend::Insert:
                    // A lone line feed arrives as Insert, not LineBreak, and is turned into '|'
                    // here.
                    shown += ch == '\n' ? '|' : ch;
                    sent.push_back(ch != '\n' && step.colour == RxOrigin::Sent);
                    break;
            }
        }
    }
    std::string out;
    bool inSent = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A bracket goes out where the flag changes: sent a, a break and sent b have the flags
        // true, false, true and give "[a]|[b]", the last bracket coming after the loop.
        if (sent[i] != inSent) {
            out += inSent ? ']' : '[';
            inSent = sent[i];
        }
        out += shown[i];
    }
    if (inSent) {
        out += ']';
    }
    return out;
}

TEST(RxTextFlow, LinesBreakOnRetuneAndTransmission) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::string shown;
    } cases[] = {
        {"retune mid-line", {"r:cq de g4abc", "/", "r:de dl1xyz"}, "cq de g4abc|de dl1xyz"},
        {"retune at line start adds no empty line", {"r:abc\r", "/", "r:x"}, "abc|x"},
        {"repeated retunes add one break", {"r:ab", "/", "/", "/", "r:c"}, "ab|c"},
        {"retune without text after it", {"r:ab", "/"}, "ab"},
        {"retune on an empty view", {"/", "r:ab"}, "ab"},
        {"far-end line break takes the place of the pending one",
         {"r:ab", "/", "r:\r\ncd"},
         "ab|cd"},
        {"transmission between received lines",
         {"r:g4abc de dl1", "/", "s:dl1 de g4abc k", "/", "r:dl1 de"},
         "g4abc de dl1|[dl1 de g4abc k]|dl1 de"},
        {"received text just before the switch keeps its colour",
         {"r:tu 73", "/", "s:cq"},
         "tu 73|[cq]"},
        {"sent line breaks stay the operator's", {"s:a\rb"}, "[a]|[b]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(c.events), c.shown) << c.what;
    }
}

// With "x\b\b\by" on a line the view started, the first backspace removes x and the other two must
// not come back as Backspace, or the helper would eat the '|' and the c before it.
TEST(RxTextFlow, BackspaceStaysOnItsOwnLine) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::string shown;
    } cases[] = {
        {"deletes the last character", {"r:abc\bd"}, "abd"},
        {"after a break request, nothing of the new line to delete",
         {"r:abc", "/", "r:\bx"},
         "abc|x"},
        {"never across a line this view started", {"r:abc", "/", "r:x\b\b\by"}, "abc|y"},
        {"far-end backspace over their own line break", {"r:ab\r\bc"}, "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Render(c.events), c.shown) << c.what;
    }
}

TEST(RxTextFlow, UnprintableCodesNeverShow) {
    // Every byte: tab, line feed, carriage return and backspace act; the C0
    // codes, DEL and the five bytes Windows-1252 leaves undefined vanish; the
    // rest shows.
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<std::uint8_t>(b);
        // A fresh flow for each value keeps the bytes from affecting each other. The x gives a
        // backspace something to delete and keeps a line feed from pairing with an earlier CR.
        RxTextFlow flow;
        flow.Feed('x', RxOrigin::Received);
        const RxAppend action = flow.Feed(c, RxOrigin::Received).action;
        const bool control =
            b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        RxAppend expected = control ? RxAppend::Drop : RxAppend::Insert;
        // These four codes lie below 0x20, so the Drop chosen above has to be overridden.
        if (b == '\b') {
            expected = RxAppend::Backspace;
        } else if (b == '\r') {
            expected = RxAppend::LineBreak;
        } else if (b == '\t' || b == '\n') {
            expected = RxAppend::Insert;
        }
        EXPECT_EQ(action, expected) << "byte " << b;
    }
    // A dropped code leaves the pairing of CR and LF alone.
    EXPECT_EQ(Render({"r:ab\r\x01\ncd\x7f\x90"}), "ab|cd");
}

}  // namespace
}  // namespace varkona
