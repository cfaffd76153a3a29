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

private:
    void ResetFormat();
    void MoveToEndUnprotected();
    void ColourLastTyped();
    bool SelectionTouchesSent() const;
    void UpdateWaitingMark();

    KbdBuffer logic_;
    bool markWaiting_ = true;
    int sentColour_ = 0x004000;
    QWidget* focusParking_ = nullptr;
};

}  // namespace varkona
