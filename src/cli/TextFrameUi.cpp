/*
 * Turns decoded character codes and messages into plain terminal output. AppendToView builds text
 * in a buffer and tracks the view, CR and line-start state; that state outlives Flush, so a line
 * may span several flushes until Finish closes it.
 */
#include "cli/TextFrameUi.h"

#include "base/AirText.h"

namespace varkona::cli {

void TextFrameUi::ShowMessage(std::string_view text, std::string_view caption, MessageIcon) {
    std::string line = "varkona-cli: ";
    if (!caption.empty() && caption != "Varkona") {
        line += std::string(caption) + ": ";
    }
    line += text;
    // Compares with the previous message only, so an alternating A, B, A prints three lines.
    if (line == lastMessage_) {
        return;
    }
    lastMessage_ = line;
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
}

void TextFrameUi::AppendToView(int view, std::uint8_t code) {
    if (!labelled_ && view != 0) {
        return;
    }
    if (code == '\n' && lastWasCr_ && view == lastView_) {
        lastWasCr_ = false;  // the LF of a CR LF pair
        return;
    }
    lastWasCr_ = code == '\r';
    const bool newline = code == '\r' || code == '\n';
    if (!newline && code != '\t' && (code < 0x20 || code == 0x7F)) {
        return;  // other control characters do not print
    }
    // A change of view in mid-line ends that line first: "CQ" in view 0, then "DE" in view 1,
    // gives "A: CQ" and "B: DE" on separate lines.
    if (labelled_ && (view != lastView_ || atLineStart_)) {
        if (!atLineStart_) {
            text_.push_back('\n');
        }
        text_ += view == 0 ? "A: " : "B: ";
    }
    lastView_ = view;
    if (newline) {
        text_.push_back('\n');
        atLineStart_ = true;
        return;
    }
    atLineStart_ = false;
    AppendAirAsUtf8(code, text_);
}

bool TextFrameUi::Flush() {
    if (text_.empty()) {
        return true;
    }
    const bool ok =
        std::fwrite(text_.data(), 1, text_.size(), out_) == text_.size() && std::fflush(out_) == 0;
    // Cleared after a failed write too, so a later Flush does not repeat this text.
    text_.clear();
    return ok;
}

bool TextFrameUi::Finish() {
    if (!atLineStart_) {
        text_.push_back('\n');
        atLineStart_ = true;
    }
    return Flush();
}

}  // namespace varkona::cli
