#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varkona {

// The bookkeeping of the transmit type-ahead buffer, apart from the text control.
//
// Queue style: whatever is typed or inserted is also appended to a send queue and
// the transmitter takes characters from its front.
// Underline style: the text shown is itself the queue; a sent position marks how far
// the transmitter has got, and sent text may no longer be edited.
class KbdBuffer {
public:
    enum class Style { Queue, Underline };

    // Clipboard text beyond this many bytes is not taken.
    static constexpr std::size_t kPasteLimit = 10000;

    explicit KbdBuffer(Style style = Style::Queue) : style_(style) {}

    Style style() const { return style_; }
    // Changes the style and forgets everything queued or sent.
    void SetStyle(Style style);

    // Empties the queue and forgets the sent position and pending backspaces.
    void Clear();
    // A new transmission starts: backspaces still owed are dropped.
    void PrepareTransmission() { pendingBackspaces_ = 0; }

    // Queue style: the waiting text changed on the screen. `count` characters
    // of it, from the `first` (0 is where the waiting text starts), were
    // replaced by the characters `bytes` stand for. Whatever stood for the
    // characters removed leaves the queue (the LF of a CR LF with its CR);
    // backspaces owed for sent text stay ahead of it.
    void ReplaceWaiting(int first, int count, std::string_view bytes);
    // Queue style: text inserted by a macro or a command at the end.
    void Inserted(std::string_view text) { ReplaceWaiting(waitingDisplay_, 0, text); }
    // Queue style: `count` characters already sent were erased from the screen
    // just before the waiting text: the far end is owed a backspace for each,
    // sent before anything still waiting.
    void EraseSent(int count);
    const std::string& queue() const { return queue_; }
    // Queue style: how many characters at the end of the display are still
    // waiting to be sent (the display shows everything typed or inserted, the
    // queue only what has not gone out yet).
    int waitingDisplayLength() const { return waitingDisplay_; }

    // How many characters of the display the byte c takes when it follows
    // `previous` in the same piece of text: a line break (CR, LF, or CR LF
    // together) takes one, a backspace none (the display cannot show it),
    // every other byte one.
    static int DisplayWidth(std::uint8_t previous, std::uint8_t c);

    // Underline style: the text shown, with '\n' (or "\r\n") as line break.
    // Returns the next byte to send (13 for a line break) and advances the sent
    // position; std::nullopt when everything has been sent.
    std::optional<std::uint8_t> NextUnderlined(std::string_view text);
    // How many characters of the text the last NextUnderlined call marked as sent.
    int lastAdvance() const { return lastAdvance_; }

    // Queue style: the next queued byte, if any.
    std::optional<std::uint8_t> NextQueued();

    // Underline style, Backspace pressed with the selection starting at selStart in
    // a text of textLength characters.
    enum class BackspaceAction {
        Normal,     // edit unsent text as usual
        EraseSent,  // erase the last sent character and owe the far end a backspace
        Ignore,     // would touch sent text
    };
    BackspaceAction Backspace(int textLength, int selStart, bool hasSelection);

    // Underline style: the text from `pos` on changed although some of it had
    // been sent: the far end is owed a backspace for each sent character from
    // there on, and the text from there is sent again.
    void SentTextChanged(int pos);

    // Underline style: true when an edit starting at pos would change sent text.
    bool InSentText(int pos) const { return pos < sentPosition_; }

    int sentPosition() const { return sentPosition_; }
    int pendingBackspaces() const { return pendingBackspaces_; }

private:
    // The index in queue_ of the byte that starts the display character
    // `display` of the waiting text (queue_.size() past the last).
    std::size_t ByteOfDisplay(int display) const;

    Style style_;
    std::string queue_;
    // The display width of each queued byte, in queue order.
    std::string widths_;
    int waitingDisplay_ = 0;
    int sentPosition_ = 0;
    int pendingBackspaces_ = 0;
    int lastAdvance_ = 0;
};

}  // namespace varkona
