#include "textwin/KbdBuffer.h"

#include <algorithm>

namespace varkona {

void KbdBuffer::SetStyle(Style style) {
    style_ = style;
    Clear();
}

void KbdBuffer::Clear() {
    queue_.clear();
    sentPosition_ = 0;
    pendingBackspaces_ = 0;
    lastAdvance_ = 0;
}

void KbdBuffer::Typed(std::uint8_t c) {
    if (c == 8 && !queue_.empty() && queue_.back() != '\b') {
        queue_.pop_back();
        return;
    }
    queue_.push_back(static_cast<char>(c));
}

void KbdBuffer::Inserted(std::string_view text) {
    queue_.append(text);
}

void KbdBuffer::Pasted(std::string_view text) {
    queue_.append(text.substr(0, std::min(text.size(), kPasteLimit)));
}

std::optional<std::uint8_t> KbdBuffer::NextQueued() {
    if (queue_.empty()) {
        return std::nullopt;
    }
    const auto c = static_cast<std::uint8_t>(queue_.front());
    queue_.erase(queue_.begin());
    return c;
}

std::optional<std::uint8_t> KbdBuffer::NextUnderlined(std::string_view text) {
    lastAdvance_ = 0;
    if (pendingBackspaces_ > 0) {
        --pendingBackspaces_;
        return std::uint8_t{8};
    }
    const int length = static_cast<int>(text.size());
    if (sentPosition_ >= length) {
        sentPosition_ = length;
        return std::nullopt;
    }
    auto c = static_cast<std::uint8_t>(text[sentPosition_]);
    int advance = 1;
    if (c == '\r' && sentPosition_ + 1 < length && text[sentPosition_ + 1] == '\n') {
        advance = 2;
    }
    if (c == '\n' || c == '\r') {
        c = 13;
    }
    sentPosition_ += advance;
    lastAdvance_ = advance;
    return c;
}

KbdBuffer::BackspaceAction KbdBuffer::Backspace(int textLength, int selStart, bool hasSelection) {
    if (sentPosition_ >= textLength) {
        if (selStart == textLength && !hasSelection && textLength > 0) {
            ++pendingBackspaces_;
            sentPosition_ = textLength - 1;
            return BackspaceAction::EraseSent;
        }
        return BackspaceAction::Ignore;
    }
    // Unsent text remains: ordinary editing, but never into sent text.
    if (hasSelection ? selStart < sentPosition_ : selStart <= sentPosition_) {
        return BackspaceAction::Ignore;
    }
    return BackspaceAction::Normal;
}

}  // namespace varkona
