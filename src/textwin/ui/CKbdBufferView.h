#pragma once

#include <QColor>
#include <QTextEdit>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "textwin/KbdBuffer.h"

namespace varkona {

// The transmit type-ahead buffer. In queue style it shows what was typed while a
// queue feeds the transmitter, with the text still waiting on a tinted background
// (unless the mark is switched off); in underline style the text itself is the
// queue and what has gone out is underlined and can no longer be edited.
//
// What goes on the air follows the screen: every change of the text, whatever
// made it (keys, cut, paste, undo, a drag, a macro), is taken into the queue
// as it was made on the screen. Edits of text already sent are refused, except
// in queue style erasing up to the end (the far end gets a backspace for each
// character) and removing the whole text (it leaves the screen; it was on the
// air already). Typing or pasting with the caret in sent text goes to the end.
class CKbdBufferView : public QTextEdit {
    Q_OBJECT
public:
    explicit CKbdBufferView(QWidget* parent = nullptr);

    // Underline style (true) or queue style (false). Changing it clears the view.
    void SetUnderlineStyle(bool underline);
    bool underlineStyle() const { return logic_.style() == KbdBuffer::Style::Underline; }

    // Queue style: whether the text still waiting to be sent is marked.
    void SetMarkWaiting(bool mark);
    bool markWaiting() const { return markWaiting_; }
    // Queue style: the display positions [first, second) still waiting to be
    // sent; an empty range when nothing waits or in underline style.
    std::pair<int, int> waitingRange() const;
    // The background of waiting text: the view's background tinted with the
    // text colour, so it reads on light and dark backgrounds alike.
    static QColor WaitingBackground(const QColor& base, const QColor& text);

    // The transmitter asks for the next byte to send.
    std::optional<std::uint8_t> NextChar();
    // Macros and commands put text in (Latin-1 bytes, 13 as line break).
    void InsertText(std::string_view text);
    // Types a byte as if from the keyboard (used by "Insert '®'").
    void TypeChar(std::uint8_t c);
    // Empties the view, the queue and the sent position.
    void ClearBuffer();
    // A transmission starts.
    void PrepareTransmission() { logic_.PrepareTransmission(); }
    // Edit > Cut: refused where the keys refuse it.
    void CutSelection();

    void SetSentColour(int rgb);
    // The colour of all text, shown and still to come.
    void SetTextColour(int rgb);
    void SetBackgroundColour(int rgb);

    const KbdBuffer& logic() const { return logic_; }

    // Where the focus goes while sent text is being marked (the waterfall).
    void SetFocusParking(QWidget* widget) { focusParking_ = widget; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // How an edit of the characters [from, to) stands to the text already sent.
    enum class EditCheck {
        Unsent,      // only text still to be sent
        WholeText,   // queue style: the whole text, sent text included
        TouchesSent  // some sent text, not all of it
    };
    EditCheck CheckEdit(int from, int to) const;
    // Where sent text ends on the screen.
    int SentBoundary() const;
    // Readies an insertion at the caret: with the caret or the selection in
    // sent text (and not all of the text selected in queue style) the caret
    // goes to the end. Returns the format for the new text.
    QTextCharFormat PrepareInsertion();
    // The characters [from, to) a deleting key would remove, if it is one.
    std::optional<std::pair<int, int>> DeletionRange(const QKeyEvent* event) const;
    // Removes [from, to) if that is allowed; returns whether it was.
    bool Delete(int from, int to, bool toClipboard);
    // Inserts text at the caret (through PrepareInsertion), queued as `bytes`.
    void InsertShown(const QString& text, const std::string& bytes);
    // Takes a change of the document into the queue.
    void OnContentsChange(int position, int removed, int added);
    QString DocText(int from, int to) const;
    void RemoveUnderlineFrom(int pos);
    void ResetFormat();
    void MoveToEndUnprotected();
    void UpdateWaitingMark();

    KbdBuffer logic_;
    // The text as last taken into the queue ('\n' for every line break).
    QString shown_;
    // The bytes the next inserted text stands for, when a macro, a command or
    // a paste knows them better than the characters shown.
    std::optional<std::string> insertBytes_;
    // Queue style: the operator removes the whole text, sent text included.
    bool forgetSent_ = false;
    bool resetting_ = false;
    bool markWaiting_ = true;
    int sentColour_ = 0x004000;
    QWidget* focusParking_ = nullptr;
};

}  // namespace varkona
