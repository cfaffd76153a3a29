#include "textwin/ui/CKbdBufferView.h"

#include "textwin/ui/AirQt.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>

#include "textwin/ui/CRxView.h"

namespace varkona {

namespace {

// Bytes as the display shows them: CR, LF and CR LF each one line break. In
// queue style a backspace takes no room (it erases at the far end); in
// underline style the text is the queue, so it stays in it.
QString FromAirBytes(std::string_view text, bool keepBackspaces) {
    QString s;
    s.reserve(static_cast<int>(text.size()));
    std::uint8_t previous = 0;
    for (char ch : text) {
        const auto c = static_cast<std::uint8_t>(ch);
        const bool shown = KbdBuffer::DisplayWidth(previous, c) > 0 || (c == 8 && keepBackspaces);
        previous = c;
        if (shown) {
            s.append(c == '\r' ? QChar('\n') : AirToQChar(c));
        }
    }
    return s;
}

std::string ToAirBytes(const QString& s) {
    std::string out;
    out.reserve(s.size());
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            out.push_back('\n');
        } else {
            out.push_back(static_cast<char>(QCharToAir(ch)));
        }
    }
    return out;
}

}  // namespace

CKbdBufferView::CKbdBufferView(QWidget* parent)
    : QTextEdit(parent), logic_(KbdBuffer::Style::Queue) {
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(false);  // a drop could move sent text away
    ResetFormat();
    // Any edit (typing, erasing, cutting, undo) may move where waiting text starts.
    connect(document(), &QTextDocument::contentsChanged, this, &CKbdBufferView::UpdateWaitingMark);
}

void CKbdBufferView::SetMarkWaiting(bool mark) {
    markWaiting_ = mark;
    UpdateWaitingMark();
}

std::pair<int, int> CKbdBufferView::waitingRange() const {
    if (underlineStyle()) {
        return {0, 0};
    }
    const int length = document()->characterCount() - 1;
    const int waiting = std::min(logic_.waitingDisplayLength(), length);
    return {length - waiting, length};
}

QColor CKbdBufferView::WaitingBackground(const QColor& base, const QColor& text) {
    // A fifth of the way from the background to the text: a clear tint that
    // keeps the text's contrast whichever of the two is the lighter.
    constexpr int kTextShare = 5;
    auto mix = [](int b, int t) { return b + (t - b) / kTextShare; };
    return QColor(mix(base.red(), text.red()), mix(base.green(), text.green()),
                  mix(base.blue(), text.blue()));
}

void CKbdBufferView::UpdateWaitingMark() {
    QList<ExtraSelection> marks;
    const auto [first, last] = waitingRange();
    if (markWaiting_ && first < last) {
        ExtraSelection waiting;
        waiting.cursor = QTextCursor(document());
        waiting.cursor.setPosition(first);
        waiting.cursor.setPosition(last, QTextCursor::KeepAnchor);
        waiting.format.setBackground(
            WaitingBackground(palette().color(QPalette::Base), ColourFromInt(sentColour_)));
        marks.append(waiting);
    }
    // Only the overlay changes: the text's own formats, the caret and the
    // typing format stay as the operator left them.
    setExtraSelections(marks);
}

void CKbdBufferView::SetUnderlineStyle(bool underline) {
    logic_.SetStyle(underline ? KbdBuffer::Style::Underline : KbdBuffer::Style::Queue);
    ClearBuffer();
    UpdateWaitingMark();
}

void CKbdBufferView::SetSentColour(int rgb) {
    sentColour_ = rgb;
    ResetFormat();
    UpdateWaitingMark();
}

void CKbdBufferView::SetTextColour(int rgb) {
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat fmt;
    fmt.setForeground(ColourFromInt(rgb));
    all.mergeCharFormat(fmt);  // sent text keeps its underline
    SetSentColour(rgb);
}

void CKbdBufferView::SetBackgroundColour(int rgb) {
    QPalette p = palette();
    p.setColor(QPalette::Base, ColourFromInt(rgb));
    setPalette(p);
    UpdateWaitingMark();
}

void CKbdBufferView::ResetFormat() {
    QTextCharFormat fmt;
    fmt.setForeground(ColourFromInt(sentColour_));
    // Sent text is shown underlined; the typing format never is.
    fmt.setFontUnderline(false);
    setCurrentCharFormat(fmt);
    // Undo could bring back or remove sent text behind the transmitter's back.
    setUndoRedoEnabled(!underlineStyle());
}

void CKbdBufferView::ClearBuffer() {
    logic_.Clear();
    clear();
    ResetFormat();
    moveCursor(QTextCursor::Start);
}

bool CKbdBufferView::SelectionTouchesSent() const {
    return underlineStyle() && logic_.InSentText(textCursor().selectionStart());
}

void CKbdBufferView::MoveToEndUnprotected() {
    QTextCursor cur = textCursor();
    cur.movePosition(QTextCursor::End);
    QTextCharFormat fmt = cur.charFormat();
    fmt.setFontUnderline(false);
    cur.setCharFormat(fmt);
    setTextCursor(cur);
    setCurrentCharFormat(fmt);
}

std::optional<std::uint8_t> CKbdBufferView::NextChar() {
    if (!underlineStyle()) {
        const auto c = logic_.NextQueued();
        if (c) {
            UpdateWaitingMark();
        }
        return c;
    }
    const auto c = logic_.NextUnderlined(ToAirBytes(toPlainText()));
    if (!c || logic_.lastAdvance() == 0) {
        return c;
    }
    // Mark what went out without disturbing the operator's caret or selection.
    QTextCursor mark(document());
    mark.setPosition(logic_.sentPosition() - logic_.lastAdvance());
    mark.setPosition(logic_.sentPosition(), QTextCursor::KeepAnchor);
    QTextCharFormat fmt;
    fmt.setFontUnderline(true);
    mark.mergeCharFormat(fmt);
    // The typing format must not inherit the underline at the sent boundary.
    QTextCharFormat typing = currentCharFormat();
    if (typing.fontUnderline() && textCursor().position() >= logic_.sentPosition()) {
        typing.setFontUnderline(false);
        setCurrentCharFormat(typing);
    }
    return c;
}

void CKbdBufferView::InsertText(std::string_view text) {
    if (!underlineStyle()) {
        logic_.Inserted(text);
    }
    if (SelectionTouchesSent()) {
        MoveToEndUnprotected();
    }
    QTextCursor cur = textCursor();
    QTextCharFormat fmt = currentCharFormat();
    fmt.setFontUnderline(false);
    cur.insertText(FromAirBytes(text, underlineStyle()), fmt);
    setTextCursor(cur);
}

void CKbdBufferView::TypeChar(std::uint8_t c) {
    const int key = c == 13 ? Qt::Key_Return : (c == 8 ? Qt::Key_Backspace : 0);
    const QString text = c == 13 ? QStringLiteral("\r") : QString(AirToQChar(c));
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    keyPressEvent(&ev);
}

void CKbdBufferView::ColourLastTyped() {
    QTextCursor cur(document());
    cur.movePosition(QTextCursor::End);
    cur.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    QTextCharFormat fmt;
    fmt.setForeground(ColourFromInt(sentColour_));
    cur.mergeCharFormat(fmt);
}

void CKbdBufferView::keyPressEvent(QKeyEvent* event) {
    const bool backspace = event->key() == Qt::Key_Backspace;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    const bool typed = backspace || enter ||
                       (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier) &&
                        (text.at(0).unicode() >= 32 || text.at(0) == '\t'));
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (!typed) {
        // Deleting or cutting inside sent text is refused; everything else as usual.
        if (SelectionTouchesSent() &&
            (event->key() == Qt::Key_Delete || event->matches(QKeySequence::Cut))) {
            return;
        }
        QTextEdit::keyPressEvent(event);
        return;
    }
    const std::uint8_t byte = backspace ? 8 : enter ? 13 : QCharToAir(text.at(0));
    if (!underlineStyle()) {
        logic_.Typed(byte);
        QTextEdit::keyPressEvent(event);
        if (!backspace) {
            ColourLastTyped();
        }
        return;
    }
    if (backspace) {
        const QTextCursor cur = textCursor();
        const int length = document()->characterCount() - 1;
        switch (logic_.Backspace(length, cur.selectionStart(), cur.hasSelection())) {
            case KbdBuffer::BackspaceAction::Normal:
                QTextEdit::keyPressEvent(event);
                break;
            case KbdBuffer::BackspaceAction::EraseSent: {
                QTextCursor end(document());
                end.movePosition(QTextCursor::End);
                end.deletePreviousChar();
                if (document()->isEmpty()) {
                    ResetFormat();
                }
                break;
            }
            case KbdBuffer::BackspaceAction::Ignore:
                break;
        }
        return;
    }
    if (SelectionTouchesSent()) {
        MoveToEndUnprotected();
    }
    QTextCharFormat fmt = currentCharFormat();
    if (fmt.fontUnderline()) {
        fmt.setFontUnderline(false);
        setCurrentCharFormat(fmt);
    }
    QTextEdit::keyPressEvent(event);
}

bool CKbdBufferView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void CKbdBufferView::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) {
        return;
    }
    QString text = source->text();
    if (!underlineStyle()) {
        // Only what can be queued is shown, and as it will be sent (characters
        // without a byte on the air as '?', every line break as one), so the
        // view never holds text that is not sent.
        text.truncate(static_cast<int>(KbdBuffer::kPasteLimit));
        const std::string bytes = ToAirBytes(text);
        logic_.Pasted(bytes);
        text = FromAirBytes(bytes, false);
    } else if (SelectionTouchesSent()) {
        MoveToEndUnprotected();
    }
    QTextCursor cur = textCursor();
    QTextCharFormat fmt = currentCharFormat();
    fmt.setFontUnderline(false);
    cur.insertText(text, fmt);
    setTextCursor(cur);
}

void CKbdBufferView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool hasSel = textCursor().hasSelection();
    menu.addAction(tr("Cl&ear"), this, &CKbdBufferView::ClearBuffer);
    menu.addAction(tr("C&opy"), this, &QTextEdit::copy)->setEnabled(hasSel);
    menu.addAction(tr("C&ut"), this,
                   [this] {
                       if (!SelectionTouchesSent()) {
                           cut();
                       }
                   })
        ->setEnabled(hasSel);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    if (clip && clip->hasText()) {
        menu.addAction(tr("&Paste"), this, &QTextEdit::paste);
    }
    menu.exec(event->globalPos());
}

}  // namespace varkona
