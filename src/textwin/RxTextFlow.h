#pragma once

#include <cstdint>

#include "textwin/RxTextRules.h"

namespace varkona {

// Where a character in a receive view comes from: decoded off the air, or
// the echo of what this station sent.
enum class RxOrigin { Received, Sent };

// One step of a receive view: what to do with a character and in whose colour.
struct RxStep {
    // Start a new line before the action (a retune or a transmission ended
    // the line the text was running on).
    bool newLineFirst = false;
    RxAppend action = RxAppend::Drop;
    // The colour inserted text takes: the channel's receive colour or the
    // sent-text colour. It follows the character's origin, never the moment
    // it is shown.
    RxOrigin colour = RxOrigin::Received;
};

// The line rules of one receive view, apart from its widget: which
// characters show, where lines break and in whose colour text is drawn.
class RxTextFlow {
public:
    // Decides what the view does with character `c` of `origin`.
    RxStep Feed(std::uint8_t c, RxOrigin origin);

    // The text that follows belongs elsewhere (the channel was retuned, a
    // transmission started or ended): the next character shown starts a new
    // line unless the current line is empty. Repeated calls add no empty
    // lines.
    void BreakLine() { breakPending_ = true; }

    // The view was emptied.
    void Reset() { *this = RxTextFlow(); }

    // True when nothing stands on the current line.
    bool AtLineStart() const { return column_ == 0; }
    bool BreakPending() const { return breakPending_; }

private:
    std::uint8_t last_ = 0;
    int column_ = 0;  // characters on the current line
    bool breakPending_ = false;
    // The current line was started by BreakLine: a backspace from the far
    // end never reaches back into the text of another station or transmission.
    bool ownBreak_ = false;
};

}  // namespace varkona
