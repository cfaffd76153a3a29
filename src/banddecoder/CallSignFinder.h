#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace varkona {

// Picks call signs out of one signal's decoded text, a character at a time: the word after
// "DE" ("CQ CQ DE K1ABC", "W1AW DE K1ABC"), and a call sign said twice in a row and not
// followed by "DE" ("CQ CQ K1ABC K1ABC"). Words are letters, digits and "/"; anything else
// (spaces, punctuation) ends a word, so "K1ABC.....XYZW" is "K1ABC" and "XYZW". Remembers
// whether the station is calling CQ.
class CallSignFinder {
public:
    struct Found {
        std::string call;
        bool cq = false;     // a CQ call in the words just before
        bool twice = false;  // said twice in a row: heard twice already
    };

    // Takes one decoded character (any byte); returns a call sign when a word completes one.
    std::optional<Found> Character(int code);
    // The end of the text (a recording's end): the last word ends, and a call said twice in a
    // row just before counts though no word follows it.
    std::optional<Found> Flush();
    // The word the last Character() or Flush() completed (upper case, punctuation dropped),
    // or empty.
    const std::string& CompletedWord() const { return completed_; }

    // Whether `word` (upper case, no spaces) looks like an amateur call sign: an optional
    // prefix and suffix around "/", and at its core one to three letters or digits with at
    // least one letter, a digit and one to four letters ("K1ABC", "9A1AA", "DL/K1ABC/P").
    static bool IsCallSign(std::string_view word);
    // The part of a call sign-like word that makes the call ("K1ABC/P" keeps it whole);
    // trailing punctuation dropped.
    static std::string Clean(std::string_view word);

    // The last CQ seen, in words ago (large when none).
    bool CallingCq() const { return wordsSinceCq_ < kCqReach; }

private:
    static constexpr int kCqReach = 12;
    std::optional<Found> EndWord();

    std::string word_;
    bool overlong_ = false;  // the word ran past the longest call: no call
    std::string completed_;
    std::optional<Found> repeated_;
    std::array<std::string, 3> previous_;  // newest first
    int wordsSinceCq_ = kCqReach;
};

}  // namespace varkona
