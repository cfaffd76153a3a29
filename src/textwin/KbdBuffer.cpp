/*
 * Tracks what the transmitter still has to send, in one of two ways. In queue style, each queued
 * byte has its display width at the same index of a parallel string, so edits given in screen
 * characters can be turned into byte positions. In underline style the caller passes in the shown
 * text and a sent position moves over it. Backspaces owed for sent text go out first: as
 * zero-width bytes in the queue, or as a counter.
 */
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

// Zero-width bytes are stepped over: with "\b\bab" queued, display 0 is byte 2, so an edit at the
// start leaves the owed backspaces in front.
std::size_t KbdBuffer::ByteOfDisplay(int display) const {
    int seen = 0;
    for (std::size_t i = 0; i < widths_.size(); ++i) {
        if (widths_[i] != 0) {
            if (seen == display) {
                return i;
            }
            ++seen;
        }
    }
    return queue_.size();
}

void KbdBuffer::ReplaceWaiting(int first, int count, std::string_view bytes) {
    first = std::clamp(first, 0, waitingDisplay_);
    count = std::clamp(count, 0, waitingDisplay_ - first);
    const std::size_t from = ByteOfDisplay(first);
    const std::size_t to = ByteOfDisplay(first + count);
    // Both strings are cut and filled at the same place, or later widths would belong to the wrong
    // bytes. An LF after its CR has width 0, so the range up to the next visible character takes
    // it along.
    queue_.erase(from, to - from);
    widths_.erase(from, to - from);
    waitingDisplay_ -= count;
    std::string widths;
    std::uint8_t previous = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<std::uint8_t>(ch);
        const int width = DisplayWidth(previous, c);
        widths.push_back(static_cast<char>(width));
        waitingDisplay_ += width;
        previous = c;
    }
    queue_.insert(from, bytes);
    widths_.insert(from, widths);
}

void KbdBuffer::EraseSent(int count) {
    if (count <= 0) {
        return;
    }
    const std::size_t at = ByteOfDisplay(0);
    queue_.insert(at, static_cast<std::size_t>(count), '\b');
    widths_.insert(at, static_cast<std::size_t>(count), '\0');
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
    // The text may have become shorter than the sent position, which is then pulled back to its
    // end.
    if (sentPosition_ >= length) {
        sentPosition_ = length;
        return std::nullopt;
    }
    auto c = static_cast<std::uint8_t>(text[sentPosition_]);
    int advance = 1;
    // For "a\r\nb" the calls return 'a', 13 and 'b', with the sent position at 1, 3 and 4.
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

void KbdBuffer::SentTextChanged(int pos) {
    // With 5 characters sent and a change at 2, three backspaces become owed and sending resumes
    // from 2.
    if (pos < sentPosition_) {
        pendingBackspaces_ += sentPosition_ - std::max(pos, 0);
        sentPosition_ = std::max(pos, 0);
    }
}

KbdBuffer::BackspaceAction KbdBuffer::Backspace(int textLength, int selStart, bool hasSelection) {
    if (sentPosition_ >= textLength) {
        // Only a bare caret at the very end qualifies, since that removes exactly the last sent
        // character.
        if (selStart == textLength && !hasSelection && textLength > 0) {
            ++pendingBackspaces_;
            sentPosition_ = textLength - 1;
            return BackspaceAction::EraseSent;
        }
        return BackspaceAction::Ignore;
    }
    // Unsent text remains: ordinary editing, but never into sent text.
    if (hasSelection ? selStart < sentPosition_ : selStart <= sentPosition_) {
        // A caret deletes the character before it, a selection starts at its own edge: with 3
        // sent, a caret at 3 is refused but a selection from 3 is allowed.
        return BackspaceAction::Ignore;
    }
    return BackspaceAction::Normal;
}

}  // namespace varkona
