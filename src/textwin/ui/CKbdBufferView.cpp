#include "textwin/ui/CKbdBufferView.h"

#include "textwin/ui/AirQt.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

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

bool IsLineBreak(QChar ch) {
    const char16_t u = ch.unicode();
    return u == '\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator;
}

// Typed or otherwise unannounced text as it goes out: a line break as CR.
std::string TypedAirBytes(const QString& s) {
    std::string out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (QChar ch : s) {
        out.push_back(IsLineBreak(ch) ? '\r' : static_cast<char>(QCharToAir(ch)));
    }
    return out;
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
    setTabChangesFocus(true);
    ResetFormat();
    // Every change of the text, whatever made it, reaches the queue here.
    connect(document(), &QTextDocument::contentsChange, this, &CKbdBufferView::OnContentsChange);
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
    resetting_ = true;
    logic_.Clear();
    clear();
    shown_.clear();
    insertBytes_.reset();
    forgetSent_ = false;
    resetting_ = false;
    ResetFormat();
    moveCursor(QTextCursor::Start);
}

QString CKbdBufferView::DocText(int from, int to) const {
    QString out;
    out.reserve(std::max(0, to - from));
    const QTextDocument* doc = document();
    for (int i = from; i < to; ++i) {
        const QChar ch = doc->characterAt(i);
        out.append(IsLineBreak(ch) ? QChar('\n') : ch);
    }
    return out;
}

int CKbdBufferView::SentBoundary() const {
    if (underlineStyle()) {
        return logic_.sentPosition();
    }
    return std::max(0, static_cast<int>(shown_.size()) - logic_.waitingDisplayLength());
}

CKbdBufferView::EditCheck CKbdBufferView::CheckEdit(int from, int to) const {
    if (from >= SentBoundary()) {
        return EditCheck::Unsent;
    }
    if (!underlineStyle() && from == 0 && to >= shown_.size()) {
        return EditCheck::WholeText;
    }
    return EditCheck::TouchesSent;
}

void CKbdBufferView::OnContentsChange(int position, int removed, int /*added*/) {
    // What was added follows from the lengths: the count given may include the
    // document's closing paragraph mark.
    if (resetting_) {
        return;
    }
    const int oldLength = static_cast<int>(shown_.size());
    const int newLength = document()->characterCount() - 1;
    int pos = std::clamp(position, 0, oldLength);
    int gone = std::clamp(removed, 0, oldLength - pos);
    int come = gone + newLength - oldLength;
    if (come < 0 || pos + come > newLength) {
        // Not a change this view can place: compare everything.
        pos = 0;
        gone = oldLength;
        come = newLength;
    }
    QString text = DocText(pos, pos + come);
    if (QStringView(shown_).mid(pos, gone) == text) {
        return;  // only formats changed
    }
    const bool forget = std::exchange(forgetSent_, false);
    std::optional<std::string> announced;
    if (!text.isEmpty()) {
        announced = std::exchange(insertBytes_, std::nullopt);
    }
    std::string bytes;
    if (announced && FromAirBytes(*announced, underlineStyle()) == text) {
        bytes = *announced;
    } else {
        // Trim what stayed the same at either end.
        int head = 0;
        while (head < gone && head < come && shown_[pos + head] == text[head]) {
            ++head;
        }
        int tail = 0;
        while (tail < gone - head && tail < come - head &&
               shown_[pos + gone - 1 - tail] == text[come - 1 - tail]) {
            ++tail;
        }
        pos += head;
        gone -= head + tail;
        come -= head + tail;
        text = text.mid(head, come);
        bytes = TypedAirBytes(text);
    }
    const int boundary = SentBoundary();
    if (underlineStyle()) {
        if (pos < boundary) {
            // The sent mark must keep matching what went out.
            logic_.SentTextChanged(pos);
            QTimer::singleShot(0, this, [this, pos] { RemoveUnderlineFrom(pos); });
        }
    } else if (pos >= boundary) {
        logic_.ReplaceWaiting(pos - boundary, gone, bytes);
    } else if (forget && pos == 0 && gone >= boundary) {
        // The whole text left the screen: what was sent is forgotten.
        logic_.ReplaceWaiting(0, gone - boundary, bytes);
    } else {
        // Sent text from pos on changed: the far end erases it and is sent
        // what stands there now.
        const int waitingGone = std::max(0, pos + gone - boundary);
        const QString resend = shown_.mid(pos + gone, std::max(0, boundary - pos - gone));
        logic_.ReplaceWaiting(0, waitingGone, bytes + TypedAirBytes(resend));
        logic_.EraseSent(boundary - pos);
    }
    shown_.replace(pos, gone, text);
    if (pos < boundary) {
        // Undo must not bring back what was taken off the air (the stacks are
        // cleared once this edit is complete).
        QTimer::singleShot(0, this, [this] { document()->clearUndoRedoStacks(); });
    }
}

void CKbdBufferView::RemoveUnderlineFrom(int pos) {
    QTextCursor rest(document());
    rest.setPosition(std::min(pos, document()->characterCount() - 1));
    rest.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextCharFormat fmt;
    fmt.setFontUnderline(false);
    rest.mergeCharFormat(fmt);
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

QTextCharFormat CKbdBufferView::PrepareInsertion() {
    const QTextCursor cur = textCursor();
    switch (CheckEdit(cur.selectionStart(), cur.selectionEnd())) {
        case EditCheck::Unsent:
            break;
        case EditCheck::WholeText:
            forgetSent_ = true;
            break;
        case EditCheck::TouchesSent:
            MoveToEndUnprotected();
            break;
    }
    QTextCharFormat fmt = currentCharFormat();
    fmt.setFontUnderline(false);
    fmt.setForeground(ColourFromInt(sentColour_));
    return fmt;
}

void CKbdBufferView::InsertShown(const QString& text, const std::string& bytes) {
    const QTextCharFormat fmt = PrepareInsertion();
    QTextCursor cur = textCursor();
    insertBytes_ = bytes;
    cur.insertText(text, fmt);
    insertBytes_.reset();
    forgetSent_ = false;
    setTextCursor(cur);
    setCurrentCharFormat(fmt);
    ensureCursorVisible();
}

bool CKbdBufferView::Delete(int from, int to, bool toClipboard) {
    if (to <= from) {
        return false;
    }
    const int length = static_cast<int>(shown_.size());
    switch (CheckEdit(from, to)) {
        case EditCheck::Unsent:
            break;
        case EditCheck::WholeText:
            forgetSent_ = true;
            break;
        case EditCheck::TouchesSent:
            // Queue style: erasing up to the end is erased at the far end too.
            if (underlineStyle() || to < length) {
                return false;
            }
            break;
    }
    QTextCursor cur = textCursor();
    cur.setPosition(from);
    cur.setPosition(to, QTextCursor::KeepAnchor);
    if (toClipboard) {
        QApplication::clipboard()->setText(
            cur.selectedText().replace(QChar::ParagraphSeparator, '\n'));
    }
    cur.removeSelectedText();
    forgetSent_ = false;
    setTextCursor(cur);
    if (document()->isEmpty()) {
        ResetFormat();
    }
    return true;
}

std::optional<std::uint8_t> CKbdBufferView::NextChar() {
    if (!underlineStyle()) {
        const auto c = logic_.NextQueued();
        if (c) {
            // What went out can no longer be taken back by undo.
            document()->clearUndoRedoStacks();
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
    InsertShown(FromAirBytes(text, underlineStyle()), std::string(text));
}

void CKbdBufferView::TypeChar(std::uint8_t c) {
    const int key = c == 13 ? Qt::Key_Return : (c == 8 ? Qt::Key_Backspace : 0);
    const QString text = c == 13 ? QStringLiteral("\r") : QString(AirToQChar(c));
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    keyPressEvent(&ev);
}

void CKbdBufferView::CutSelection() {
    const QTextCursor cur = textCursor();
    Delete(cur.selectionStart(), cur.selectionEnd(), true);
}

std::optional<std::pair<int, int>> CKbdBufferView::DeletionRange(const QKeyEvent* event) const {
    const bool cut = event->matches(QKeySequence::Cut);
    const bool startOfWord = event->matches(QKeySequence::DeleteStartOfWord);
    const bool endOfWord = event->matches(QKeySequence::DeleteEndOfWord);
    const bool endOfLine = event->matches(QKeySequence::DeleteEndOfLine);
    const bool line = event->matches(QKeySequence::DeleteCompleteLine);
    const bool backspace = event->key() == Qt::Key_Backspace;
    const bool del = event->key() == Qt::Key_Delete;
    if (!(cut || startOfWord || endOfWord || endOfLine || line || backspace || del)) {
        return std::nullopt;
    }
    QTextCursor cur = textCursor();
    if (!cur.hasSelection()) {
        if (cut) {
            return std::make_pair(cur.position(), cur.position());
        }
        if (startOfWord) {
            cur.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
        } else if (endOfWord) {
            cur.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        } else if (endOfLine) {
            cur.movePosition(
                cur.atBlockEnd() ? QTextCursor::NextCharacter : QTextCursor::EndOfBlock,
                QTextCursor::KeepAnchor);
        } else if (line) {
            cur.movePosition(QTextCursor::StartOfBlock);
            cur.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        } else if (backspace) {
            cur.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        } else {
            cur.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
    }
    return std::make_pair(cur.selectionStart(), cur.selectionEnd());
}

void CKbdBufferView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Tab moves the focus on; a TAB never goes into the outgoing text.
        focusNextPrevChild(event->key() == Qt::Key_Tab &&
                           !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // Undo only ever reaches text still waiting (see NextChar).
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor cur = textCursor();
    if (underlineStyle() && event->key() == Qt::Key_Backspace &&
        !event->matches(QKeySequence::DeleteStartOfWord)) {
        const int length = document()->characterCount() - 1;
        switch (logic_.Backspace(length, cur.selectionStart(), cur.hasSelection())) {
            case KbdBuffer::BackspaceAction::Normal:
                break;
            case KbdBuffer::BackspaceAction::EraseSent: {
                // The last sent character goes here and at the far end.
                QTextCursor end(document());
                end.movePosition(QTextCursor::End);
                end.deletePreviousChar();
                if (document()->isEmpty()) {
                    ResetFormat();
                }
                return;
            }
            case KbdBuffer::BackspaceAction::Ignore:
                return;
        }
    }
    if (const auto range = DeletionRange(event)) {
        Delete(range->first, range->second, event->matches(QKeySequence::Cut));
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    const bool typed = enter || (!text.isEmpty() &&
                                 !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                                 text.at(0).unicode() >= 32);
    if (!typed) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // What is shown is what goes out: a character without a byte on the air
    // shows as the '?' it is sent as.
    const std::string bytes = enter ? std::string("\r") : QStringToAir(text);
    InsertShown(enter ? QStringLiteral("\n") : FromAirBytes(bytes, underlineStyle()), bytes);
}

void CKbdBufferView::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        const std::string bytes = QStringToAir(event->commitString());
        InsertShown(FromAirBytes(bytes, underlineStyle()), bytes);
        QInputMethodEvent rest(event->preeditString(), event->attributes());
        QTextEdit::inputMethodEvent(&rest);
        return;
    }
    QTextEdit::inputMethodEvent(event);
}

void CKbdBufferView::mousePressEvent(QMouseEvent* event) {
    // A drag from the pane moves text away: never sent text.
    const QTextCursor cur = textCursor();
    if (event->button() == Qt::LeftButton && cur.hasSelection() &&
        CheckEdit(cur.selectionStart(), cur.selectionEnd()) != EditCheck::Unsent) {
        QTextCursor plain = cur;
        plain.clearSelection();
        setTextCursor(plain);
    }
    QTextEdit::mousePressEvent(event);
}

bool CKbdBufferView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText();
}

void CKbdBufferView::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) {
        return;
    }
    // Only what can be queued is shown, and as it will be sent (characters
    // without a byte on the air as '?', every line break as one), so the view
    // never holds text that is not sent.
    QString text = source->text();
    text.truncate(static_cast<int>(KbdBuffer::kPasteLimit));
    const std::string bytes = ToAirBytes(text);
    InsertShown(FromAirBytes(bytes, false), bytes);
}

void CKbdBufferView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool hasSel = textCursor().hasSelection();
    menu.addAction(tr("Cl&ear"), this, &CKbdBufferView::ClearBuffer);
    menu.addAction(tr("C&opy"), this, &QTextEdit::copy)->setEnabled(hasSel);
    menu.addAction(tr("C&ut"), this, &CKbdBufferView::CutSelection)->setEnabled(hasSel);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    if (clip && clip->hasText()) {
        menu.addAction(tr("&Paste"), this, &QTextEdit::paste);
    }
    menu.exec(event->globalPos());
}

}  // namespace varkona
