#pragma once

#include <cstdint>

namespace varkona {

// The two receive text views and the receive log file. View 0 is the first
// (upper) view, view 1 the second.
class ReceiveTextTarget {
public:
    virtual ~ReceiveTextTarget() = default;

    // While a view has the keyboard focus its text is held back.
    virtual bool ViewHasFocus(int view) const = 0;

    // Appends one Windows-1252 character (CR, LF and backspace included).
    virtual void AppendToView(int view, std::uint8_t code) = 0;

    // Appends the echo of a character this station sent (drawn in the sent
    // colour where the view has one).
    virtual void AppendSentToView(int view, std::uint8_t code) { AppendToView(view, code); }

    // What follows in `view` belongs elsewhere (a retune, a transmission's
    // start or end): it starts on a new line. Views without lines ignore it.
    virtual void BreakViewLine(int /*view*/) {}

    // Writes one character to the receive log file (when it is open).
    virtual void WriteReceiveLog(std::uint8_t code) = 0;
};

}  // namespace varkona
