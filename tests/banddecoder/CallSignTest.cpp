/*
 * Checks how call signs are picked out of received text and how the stations are remembered. The
 * finder takes one character at a time and answers when a word has ended, so text that stops in
 * mid-word needs a final flush. The list keeps one entry for each call and, when full, drops the
 * one heard longest ago.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banddecoder/CallSignFinder.h"
#include "banddecoder/StationsHeard.h"

namespace varkona {
namespace {

TEST(CallSignFinder, TellsCallSignsFromOtherWords) {
    for (const char* call :
         {"K1ABC", "W1AW", "DL2XYZ", "9A1AA", "2E0XYZ", "VK2ABC", "JA1QRP", "4X4AA", "K1ABC/P",
          "DL/K1ABC", "VP2V/W1AW", "G4XYZ/QRP", "OH2BB", "N2QQ"}) {
        EXPECT_TRUE(CallSignFinder::IsCallSign(call)) << call;
    }
    // Near misses: too short, no digit, too many letters after the digit, an empty part beside the
    // slash. "W1AW?" fails because this check takes a bare word; the finder has to strip
    // punctuation first.
    for (const char* word : {"CQ", "DE", "599", "5NN", "73", "K1", "QTH", "RST599", "123ABC", "ABC",
                             "K1ABCDE", "PSE", "", "K1ABC/", "/P", "1A", "TNX4", "W1AW?"}) {
        EXPECT_FALSE(CallSignFinder::IsCallSign(word)) << word;
    }
}

std::vector<CallSignFinder::Found> Feed(const std::string& text) {
    CallSignFinder finder;
    std::vector<CallSignFinder::Found> out;
    for (const char c : text) {
        // The cast keeps characters above 127 from turning negative where char is signed.
        if (auto f = finder.Character(static_cast<unsigned char>(c))) {
            out.push_back(*f);
        }
    }
    // The end of the text.
    if (auto f = finder.Flush()) {
        out.push_back(*f);
    }
    return out;
}

TEST(CallSignFinder, PicksTheCallsAStationGivesAsItsOwn) {
    struct Case {
        std::string text;
        std::vector<std::string> calls;
        bool cq;
    };
    // After "de" each mention counts, so "de K1ABC K1ABC" gives two results. Without "de" a call
    // must be repeated and its first mention gives nothing, so three times 9A1AA gives two. W1AW
    // said twice before "de" is the station being called and gives none.
    const Case cases[] = {
        {"CQ CQ CQ de K1ABC K1ABC pse k", {"K1ABC", "K1ABC"}, true},
        {"cq cq de k1abc k", {"K1ABC"}, true},
        {"W1AW de DL2XYZ tnx", {"DL2XYZ"}, false},
        {"CQ CQ 9A1AA 9A1AA 9A1AA k", {"9A1AA", "9A1AA"}, true},
        {"W1AW W1AW de\r\nK1ABC, k", {"K1ABC"}, false},
        {"my rig is a K2 with 5 w into a dipole at 10 m", {}, false},
        {"QTH K1ABC is a fine station", {}, false},  // a call mentioned, not given as its own
        {"de G4XYZ/P", {"G4XYZ/P"}, false},
        // Punctuation ends a word.
        {"cq de K1ABC.....XYZW pse", {"K1ABC"}, true},
        {"W1AW de G4XYZ, G4XYZ? k", {"G4XYZ", "G4XYZ"}, false},
        // Said twice at the very end of the text.
        {"CQ CQ de K1ABC K1ABC", {"K1ABC", "K1ABC"}, true},
        {"QRZ? OH2BB OH2BB", {"OH2BB"}, false},
        // A run without spaces holds no call, not even at its start.
        {"de " + std::string(300, 'K') + "1ABC k", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = Feed(c.text);
        // Stops on a different count, since the loop indexes both lists with one counter.
        ASSERT_EQ(found.size(), c.calls.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].call, c.calls[i]);
            EXPECT_EQ(found[i].cq, c.cq);
        }
    }
}

TEST(CallSignFinder, LongGarbageIsHarmless) {
    CallSignFinder finder;
    for (int i = 0; i < 100000; ++i) {
        EXPECT_FALSE(finder.Character('A' + i % 26).has_value());
    }
    // The space ends the endless word, the moment when a call could be reported; there must still
    // be none.
    EXPECT_FALSE(finder.Character(' ').has_value());
}

TEST(StationsHeard, KeepsOneEntryPerCallWithFirstAndLastHeard) {
    StationsHeard heard(2);
    HeardStation h;
    h.call = "K1ABC";
    h.firstSeconds = h.lastSeconds = 1.0;
    h.frequency = 1000.0;
    EXPECT_TRUE(heard.Add(h));
    h.firstSeconds = h.lastSeconds = 5.0;
    h.frequency = 1003.0;
    h.cq = true;
    EXPECT_FALSE(heard.Add(h));
    const HeardStation* k = heard.Find("K1ABC");
    ASSERT_NE(k, nullptr);
    // The first time stays from the first Add, while the last time, frequency and CQ flag come
    // from the second.
    EXPECT_EQ(k->firstSeconds, 1.0);
    EXPECT_EQ(k->lastSeconds, 5.0);
    EXPECT_EQ(k->frequency, 1003.0);
    EXPECT_TRUE(k->cq);
    EXPECT_EQ(k->times, 2);

    // Added after K1ABC but last heard at 2 s against 5 s, so its removal below shows that time
    // heard decides, not the order of adding.
    h.call = "W1AW";
    h.firstSeconds = h.lastSeconds = 2.0;
    EXPECT_TRUE(heard.Add(h));
    // Full: the one heard longest ago makes room.
    h.call = "G4XYZ";
    h.firstSeconds = h.lastSeconds = 9.0;
    EXPECT_TRUE(heard.Add(h));
    EXPECT_EQ(heard.Size(), 2u);
    EXPECT_EQ(heard.Find("W1AW"), nullptr);
    const auto order = heard.InOrderHeard();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].call, "K1ABC");
    EXPECT_EQ(order[1].call, "G4XYZ");
}

}  // namespace
}  // namespace varkona
