#include "textwin/KbdBuffer.h"

#include <algorithm>

namespace varkona {

void KbdBuffer::SetStyle(Style style) {
    style_ = style;
    Clear();
}

void KbdBuffer::Clear() {
    queue_.clear();
    widths_.clear();
    waitingDisplay_ = 0;
    sentPosition_ = 0;
    pendingBackspaces_ = 0;
    lastAdvance_ = 0;
}

int KbdBuffer::DisplayWidth(std::uint8_t previous, std::uint8_t c) {
    if (c == 8) {
        return 0;
    }
    if (c == '\n' && previous == '\r') {
        return 0;  // CR LF is one line break
    }
    return 1;
}

void KbdBuffer::Append(std::string_view text) {
    std::uint8_t previous = 0;
    for (const char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const int width = DisplayWidth(previous, c);
        queue_.push_back(ch);
        widths_.push_back(static_cast<char>(width));
        waitingDisplay_ += width;
        previous = c;
    }
}

void KbdBuffer::PopBack() {
    waitingDisplay_ -= widths_.back();
    queue_.pop_back();
    widths_.pop_back();
}

void KbdBuffer::Typed(std::uint8_t c) {
    if (c == 8 && !queue_.empty() && queue_.back() != '\b') {
        // The key erases one character of the display: take back every byte
        // it stood for (the LF of a CR LF shows nothing of its own).
        int width = 0;
        while (width == 0 && !queue_.empty()) {
            width = widths_.back();
            PopBack();
        }
        return;
    }
    const char ch = static_cast<char>(c);
    Append(std::string_view(&ch, 1));
}

void KbdBuffer::Inserted(std::string_view text) {
    Append(text);
}

void KbdBuffer::Pasted(std::string_view text) {
    Append(text.substr(0, std::min(text.size(), kPasteLimit)));
}

std::optional<std::uint8_t> KbdBuffer::NextQueued() {
    if (queue_.empty()) {
        return std::nullopt;
    }
    const auto c = static_cast<std::uint8_t>(queue_.front());
    waitingDisplay_ -= widths_.front();
    queue_.erase(queue_.begin());
    widths_.erase(widths_.begin());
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
