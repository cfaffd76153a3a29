/*
 * Gathers characters into words and judges each finished word by its shape and by the word before
 * it. Character and Flush both end words through EndWord, which keeps what is carried between
 * words: the previous words, the distance from the last CQ and a repeated call waiting for its
 * next word. Because of that wait a repeated call is returned one word late, or by Flush. Text
 * must arrive in order, since each verdict rests on earlier words.
 */
#include "banddecoder/CallSignFinder.h"

#include <cctype>

namespace varkona {

namespace {

constexpr std::size_t kMaxWord = 24;

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One to three letters or digits (with a letter), a digit, one to four letters.
bool IsCore(std::string_view w) {
    if (w.size() < 3 || w.size() > 8) {
        return false;
    }
    std::size_t end = w.size();
    std::size_t suffix = 0;
    while (suffix < end && IsUpper(w[end - 1 - suffix])) {
        ++suffix;
    }
    // A word of letters alone stops here, which also keeps digitAt below from wrapping under zero.
    // "K1ABC" has suffix 3, so digitAt is 5 - 1 - 3 = 1.
    if (suffix == 0 || suffix > 4 || suffix == end) {
        return false;
    }
    const std::size_t digitAt = end - 1 - suffix;
    if (!IsDigit(w[digitAt])) {
        return false;
    }
    const std::string_view prefix = w.substr(0, digitAt);
    if (prefix.empty() || prefix.size() > 3) {
        return false;
    }
    bool letter = false;
    for (const char c : prefix) {
        if (!IsUpper(c) && !IsDigit(c)) {
            return false;
        }
        letter = letter || IsUpper(c);
    }
    // Digits alone make no prefix: "599K" splits into "59", "9" and "K" and fails here.
    return letter;
}

}  // namespace

bool CallSignFinder::IsCallSign(std::string_view word) {
    if (word.empty() || word.size() > 16) {
        return false;
    }
    // Parts around "/": one of them is the call itself, the others short prefixes or
    // suffixes ("P", "M", "QRP", "DL", "VP2V").
    bool core = false;
    std::size_t start = 0;
    // "<=" lets a trailing "/" yield one last empty part, which rejects the word.
    while (start <= word.size()) {
        const std::size_t slash = word.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? word.size() : slash;
        const std::string_view part = word.substr(start, end - start);
        if (part.empty() || part.size() > 8) {
            return false;
        }
        for (const char c : part) {
            if (!IsUpper(c) && !IsDigit(c)) {
                return false;
            }
        }
        core = core || IsCore(part);
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return core;
}

std::string CallSignFinder::Clean(std::string_view word) {
    std::string w;
    for (const char c : word) {
        // toupper is undefined for negative values other than EOF, hence the cast through unsigned
        // char.
        w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    while (!w.empty() && !IsUpper(w.back()) && !IsDigit(w.back())) {
        w.pop_back();
    }
    while (!w.empty() && !IsUpper(w.front()) && !IsDigit(w.front())) {
        w.erase(w.begin());
    }
    return w;
}

std::optional<CallSignFinder::Found> CallSignFinder::Character(int code) {
    completed_.clear();
    const auto c = static_cast<char>(code);
    const bool wordChar = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
                          (code >= '0' && code <= '9') || c == '/';
    if (wordChar) {
        if (word_.size() < kMaxWord) {
            word_ += c;
        } else {
            // Further characters are dropped, so the flag must keep the stored beginning from
            // passing as a call.
            overlong_ = true;
        }
        return std::nullopt;
    }
    return EndWord();
}

std::optional<CallSignFinder::Found> CallSignFinder::Flush() {
    completed_.clear();
    auto found = EndWord();
    // A repeat still pending here has had no "DE" after it; EndWord would have cleared it.
    if (!found && repeated_) {
        found = std::move(repeated_);
        repeated_.reset();
    }
    return found;
}

std::optional<CallSignFinder::Found> CallSignFinder::EndWord() {
    // Runs of separators end here, leaving a pending repeat and the previous words untouched.
    if (word_.empty()) {
        overlong_ = false;
        return std::nullopt;
    }
    // A word longer than any call (text sent without spaces) is no call, and no part of it.
    const std::string w = overlong_ ? std::string("-") : Clean(word_);
    word_.clear();
    overlong_ = false;
    if (w.empty()) {
        return std::nullopt;
    }
    completed_ = w;
    // The count stops at kCqReach, so it cannot overflow. The 11th word after "CQ" is still in
    // reach, the 12th is not.
    if (wordsSinceCq_ < kCqReach) {
        ++wordsSinceCq_;
    }
    if (w == "CQ") {
        wordsSinceCq_ = 0;
    }
    std::optional<Found> found;
    // A call said twice counts once the next word shows it was not the called station's
    // ("W1AW W1AW DE K1ABC").
    if (repeated_) {
        if (w != "DE") {
            found = std::move(repeated_);
        }
        // A moved-from optional still holds a value, so it must be reset or the call would be
        // reported again.
        repeated_.reset();
    }
    if (IsCallSign(w)) {
        if (previous_[0] == "DE") {
            found = Found{w, CallingCq(), false};
        } else if (previous_[0] == w) {
            // Held back, with the CQ state as of this second saying. In "DE K1ABC K1ABC TEST" the
            // call is returned at its first saying and again, with twice set, at "TEST".
            repeated_ = Found{w, CallingCq(), true};
        }
    }
    previous_[2] = std::move(previous_[1]);
    previous_[1] = std::move(previous_[0]);
    previous_[0] = w;
    return found;
}

}  // namespace varkona
