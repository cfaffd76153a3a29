#include "otherprograms/FtStyleMessage.h"

#include <vector>

#include "banddecoder/CallSignFinder.h"

namespace varkona {

namespace {

// The words of a line in upper case. Noise decodes mostly as lower-case
// letters glued to what follows ("tpmtZL1AB"), so a capital after a small
// letter starts a new word.
std::vector<std::string> UpperWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool afterSmall = false;
    for (const char ch : line) {
        const auto c = static_cast<unsigned char>(ch);
        const bool capital = c >= 'A' && c <= 'Z';
        if (capital && afterSmall && !word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
        afterSmall = c >= 'a' && c <= 'z';
        if (c <= ' ' || c == 0x7f) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
            continue;
        }
        word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// The call a word holds, or empty.
std::string CallIn(const std::string& word) {
    std::string call = CallSignFinder::Clean(word);
    return CallSignFinder::IsCallSign(call) ? call : std::string();
}

bool IsCq(const std::string& word) {
    return word == "CQ" || word == "QRZ" || word == "QRZ?";
}

}  // namespace

std::optional<std::string> FtStyleMessage(std::string_view line) {
    const std::vector<std::string> words = UpperWords(line);
    std::optional<std::string> found;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "DE" && i + 1 < words.size()) {
            const std::string from = CallIn(words[i + 1]);
            if (from.empty()) {
                continue;
            }
            // What stands before "de": a called station or a CQ, within a few words.
            std::optional<std::string> before;
            for (std::size_t back = i; back > 0 && i - back < 6; --back) {
                const std::string& w = words[back - 1];
                if (IsCq(w)) {
                    before = "CQ";
                    break;
                }
                if (const std::string to = CallIn(w); !to.empty() && to != from) {
                    before = to;
                    break;
                }
                if (w == "DE") {
                    break;
                }
            }
            if (before) {
                found = *before + " " + from;
            }
            continue;
        }
        // "CQ CQ K1ABC K1ABC": a call said twice soon after a CQ.
        if (i + 1 < words.size() && IsCq(words[i]) == false) {
            const std::string call = CallIn(words[i]);
            if (!call.empty() && CallIn(words[i + 1]) == call &&
                (i + 2 >= words.size() || words[i + 2] != "DE")) {
                for (std::size_t back = i; back > 0 && i - back < 4; --back) {
                    if (IsCq(words[back - 1])) {
                        found = "CQ " + call;
                        break;
                    }
                }
            }
        }
    }
    return found;
}

std::string SenderOfFtStyleMessage(std::string_view message) {
    std::string sender;
    for (const std::string& word : UpperWords(message)) {
        if (const std::string call = CallIn(word); !call.empty()) {
            sender = call;
        }
    }
    return sender;
}

}  // namespace varkona
