/*
 * Trims text as views that point into the caller's characters, and builds replaced copies in one
 * forward pass; nothing here keeps state between calls.
 */
#include "base/StringUtil.h"

namespace varkona {

namespace {

template <typename IsBlank>
std::string_view TrimIf(std::string_view text, IsBlank blank) {
    // Emptiness is tested first because front() needs a character; text that is all blanks ends
    // empty here and the second loop does nothing.
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    return TrimIf(text, [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view TrimSpace(std::string_view text) {
    return TrimIf(text, [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

std::string ReplaceAll(std::string_view source, std::string_view find, std::string_view replacement,
                       int* count) {
    if (find == replacement) {
        return std::string(source);
    }
    int hits = 0;
    std::string result;
    // An empty `find` would match at `from` without moving it on, so the loop below would never
    // end.
    if (find.empty()) {
        result = source;
    } else {
        result.reserve(source.size());
        std::size_t from = 0;
        // With "aaa", "aa" and "a": hit at 0, `from` becomes 2, the tail "a" is appended, giving
        // "aa" and one hit.
        for (auto at = source.find(find); at != std::string_view::npos;
             at = source.find(find, from)) {
            result.append(source, from, at - from);
            result.append(replacement);
            from = at + find.size();
            ++hits;
        }
        result.append(source, from, std::string_view::npos);
    }
    if (count != nullptr) {
        *count = hits;
    }
    return result;
}

}  // namespace varkona
