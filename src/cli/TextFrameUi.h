#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/FrameUi.h"

namespace varkona::cli {

// The main frame's window for the command-line tool. Decoded text collects
// until Flush() writes it to standard output as UTF-8, CR LF line ends as
// line feeds, other control characters dropped; with two channels every line
// starts with "A: " or "B: ". Messages go to standard error, each distinct
// one once.
class TextFrameUi : public FrameUi {
public:
    explicit TextFrameUi(bool labelled, std::FILE* out = stdout, std::FILE* err = stderr)
        : labelled_(labelled), out_(out), err_(err) {}

    void ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) override;
    void AppendToView(int view, std::uint8_t code) override;

    // Writes the collected text; false when the output failed.
    bool Flush();
    // Ends an unfinished line and flushes.
    bool Finish();

private:
    bool labelled_;
    std::FILE* out_;
    std::FILE* err_;
    std::string text_;
    int lastView_ = -1;
    bool lastWasCr_ = false;
    bool atLineStart_ = true;
    std::string lastMessage_;
};

}  // namespace varkona::cli
