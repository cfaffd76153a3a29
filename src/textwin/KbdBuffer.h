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

    // Clipboard text beyond this many bytes is not queued.
    static constexpr std::size_t kPasteLimit = 10000;

    explicit KbdBuffer(Style style = Style::Queue) : style_(style) {}

    Style style() const { return style_; }
    // Changes the style and forgets everything queued or sent.
    void SetStyle(Style style);

    // Empties the queue and forgets the sent position and pending backspaces.
    void Clear();
    // A new transmission starts: backspaces still owed are dropped.
    void PrepareTransmission() { pendingBackspaces_ = 0; }

    // Queue style: the operator typed c (8 erases the last queued character, or
    // queues a backspace for the far end when there is nothing left to take back).
    // Erasing a line break queued as CR LF takes back both bytes.
    void Typed(std::uint8_t c);
    // Queue style: text inserted by a macro or a command.
    void Inserted(std::string_view text);
    // Queue style: pasted text, of which at most kPasteLimit bytes are queued.
    void Pasted(std::string_view text);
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

    // Underline style: true when an edit starting at pos would change sent text.
    bool InSentText(int pos) const { return pos < sentPosition_; }

    int sentPosition() const { return sentPosition_; }
    int pendingBackspaces() const { return pendingBackspaces_; }

private:
    void Append(std::string_view text);
    void PopBack();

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
