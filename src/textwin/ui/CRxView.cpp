/*
 * Writes bytes, one at a time, as coloured text at the end of a read-only view. AppendChar asks
 * flow_ what a byte does, InsertAtEnd puts it in the document and TrimIfLong bounds the length.
 * following_ tells whether the view sticks to the newest text; while it does not, newLines_ counts
 * the lines that arrive and the marker button shows the count. In the other direction, selected
 * words go out through capture_ and typed keys through typedKey_, where those callbacks are set.
 */
#include "textwin/ui/CRxView.h"

#include "textwin/ui/AirQt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

namespace varkona {

// Red is the lowest byte: 0x0000ff is pure red and 0x004000 a green of 64. Bits above the third
// byte are ignored.
QColor ColourFromInt(int rgb) {
    return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

// Inverse of ColourFromInt, without the alpha: red 1, green 2, blue 3 gives 1 + 512 + 196608 =
// 197121.
int ColourToInt(const QColor& c) {
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

Qt::KeyboardModifiers (*CRxView::queryModifiers)() = &QGuiApplication::queryKeyboardModifiers;

CRxView::CRxView(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    // The operator selects and copies here but never edits what was received.
    setReadOnly(true);
    // Must come after setReadOnly, which sets interaction flags of its own and would drop the
    // keyboard selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);

    // A child of the viewport, so it floats over the text and takes no room in the layout;
    // UpdateMarker places it.
    marker_ = new QToolButton(viewport());
    marker_->setObjectName("NewLinesMarker");
    marker_->setCursor(Qt::PointingHandCursor);
    marker_->setToolTip(tr("Show the newest text"));
    marker_->hide();
    connect(marker_, &QToolButton::clicked, this, &CRxView::ScrollToEnd);
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        // Moves made by ScrollToEnd raise scrolling_, so they are not taken for the operator's.
        if (!scrolling_) {
            // The operator scrolled: up stops following, to the end follows again.
            following_ = AtEnd();
            if (following_) {
                newLines_ = 0;
            }
            UpdateMarker();
        }
    });
    // More text, a narrower or shorter view: a view that follows stays at the end.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (following_) {
            ScrollToEnd();
        }
    });
}

// Two steps of slack: with a maximum of 500, a value of 498 still counts as the end.
bool CRxView::AtEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 2;
}

void CRxView::ScrollToEnd() {
    scrolling_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    scrolling_ = false;
    following_ = true;
    newLines_ = 0;
    UpdateMarker();
}

void CRxView::UpdateMarker() {
    if (following_ || newLines_ == 0) {
        marker_->hide();
        return;
    }
    marker_->setText(newLines_ == 1 ? tr("1 new line \u2193")
                                    : tr("%1 new lines \u2193").arg(newLines_));
    // The size must follow the new text first, since the position below is reckoned back from the
    // corner by width and height.
    marker_->adjustSize();
    const QRect area = viewport()->rect();
    marker_->move(area.right() - marker_->width() - 4, area.bottom() - marker_->height() - 4);
    marker_->show();
    marker_->raise();
}

void CRxView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (following_) {
        ScrollToEnd();
    } else {
        UpdateMarker();
    }
}

// Backspace and Enter count as typing with any modifier; printable text only without Ctrl, Alt or
// Meta, so Ctrl+C still reaches QTextEdit and copies.
void CRxView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool typing = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Return ||
                        event->key() == Qt::Key_Enter ||
                        (!command && !text.isEmpty() && text.at(0).isPrint());
    if (typing && typedKey_) {
        typedKey_(event);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// With toExisting the whole document takes the colour, sent text included; otherwise only text
// received from now on.
void CRxView::SetReceiveColour(int rgb, bool toExisting) {
    receiveColour_ = rgb;
    if (toExisting) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextCharFormat fmt;
        fmt.setForeground(ColourFromInt(rgb));
        all.mergeCharFormat(fmt);
    }
}
void CRxView::SetSentColour(int rgb) {
    sentColour_ = rgb;
}

void CRxView::SetBackgroundColour(int rgb) {
    QPalette p = palette();
    p.setColor(QPalette::Base, ColourFromInt(rgb));
    setPalette(p);
}

void CRxView::AppendText(std::string_view text, RxOrigin origin) {
    for (char c : text) {
        AppendChar(static_cast<std::uint8_t>(c), origin);
    }
}

void CRxView::AppendChar(std::uint8_t c, RxOrigin origin) {
    // Text goes in at the end whether or not the operator is selecting or
    // scrolling here: their selection and place stay as they are.
    const RxStep step = flow_.Feed(c, origin);
    // Feed has already seen the byte, so flow_ keeps its state even for bytes that show nothing.
    if (step.action == RxAppend::Drop || step.action == RxAppend::Swallow) {
        return;
    }
    // One test for both cases, so a byte adds at most one to the count.
    if (!following_ && (step.newLineFirst || step.action == RxAppend::LineBreak)) {
        ++newLines_;
        UpdateMarker();
    }
    if (step.newLineFirst) {
        InsertAtEnd(QStringLiteral("\n"), std::nullopt);
    }
    switch (step.action) {
        case RxAppend::Backspace: {
            QTextCursor cur(document());
            cur.movePosition(QTextCursor::End);
            cur.deletePreviousChar();
            break;
        }
        case RxAppend::LineBreak:
            InsertAtEnd(QStringLiteral("\n"), std::nullopt);
            break;
        default:
            InsertAtEnd(c == '\n' ? QStringLiteral("\n") : QString(AirToQChar(c)), step.colour);
            break;
    }
    if (following_) {
        ScrollToEnd();
    }
    // The length is checked only where a line ends, not at each character.
    if (step.newLineFirst || c == 13) {
        TrimIfLong();
    }
}

// Without a colour the text takes the foreground of what stands before it, as the line breaks from
// AppendChar do.
void CRxView::InsertAtEnd(const QString& text, std::optional<RxOrigin> colour) {
    // Text goes at the end, never over a selection the operator left behind.
    QTextCursor cur(document());
    cur.movePosition(QTextCursor::End);
    // Colour only: nothing else of the text before carries over.
    QTextCharFormat fmt;
    if (cur.charFormat().hasProperty(QTextFormat::ForegroundBrush)) {
        fmt.setForeground(cur.charFormat().foreground());
    }
    if (colour) {
        fmt.setForeground(ColourFromInt(*colour == RxOrigin::Sent ? sentColour_ : receiveColour_));
    }
    cur.insertText(text, fmt);
}

void CRxView::TrimIfLong() {
    QTextDocument* doc = document();
    if (doc->blockCount() <= kRxMaxLines) {
        return;
    }
    QTextCursor cur(doc);
    cur.movePosition(QTextCursor::Start);
    // Selects from the top to the start of a later block, so whole lines go and no part of one
    // stays behind.
    cur.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, kRxTrimLines);
    cur.removeSelectedText();
    if (following_) {
        ScrollToEnd();
    }
}

void CRxView::ClearView() {
    clear();
    flow_.Reset();
    ScrollToEnd();
}

// HTML carries the colours of the text across. The flow state moves with its text, so the next
// byte is judged by what now stands before it; the colours set for new text stay with each view.
void CRxView::SwapText(CRxView& other) {
    const QString mine = toHtml();
    scrolling_ = other.scrolling_ = true;
    setHtml(other.toHtml());
    other.setHtml(mine);
    scrolling_ = other.scrolling_ = false;
    std::swap(flow_, other.flow_);
    // New text in both: both show its end and follow it.
    ScrollToEnd();
    other.ScrollToEnd();
}

std::string CRxView::SelectedWord() const {
    // A selection over several lines holds paragraph separators; they become CR before the
    // conversion, where a character without a byte turns into '?'.
    return CleanCapturedText(
        QStringToAir(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\r')));
}

void CRxView::CaptureSelection(QsoField field, bool addCall) {
    const std::string word = SelectedWord();
    if (capture_ && !word.empty()) {
        capture_(field, word, addCall);
    }
}

void CRxView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class selects the word first; the rest works on that selection.
    QTextEdit::mouseDoubleClickEvent(event);
    QTextCursor cur = textCursor();
    if (!cur.hasSelection()) {
        return;
    }
    // Grow the word over '/' so prefixed and suffixed calls come out whole.
    const QTextBlock block = cur.block();
    const std::string line = QStringToAir(block.text());
    // AirQt gives one byte per QChar, so document positions turn into line offsets by subtraction:
    // a block at 200 with 203 to 208 selected gives 3 and 8.
    int start = cur.selectionStart() - block.position();
    int end = cur.selectionEnd() - block.position();
    // Fails when the selection reaches outside this block; it is then left as it is.
    if (start >= 0 && end <= static_cast<int>(line.size())) {
        ExtendOverCallSeparators(line, start, end);
        cur.setPosition(block.position() + start);
        cur.setPosition(block.position() + end, QTextCursor::KeepAnchor);
        setTextCursor(cur);
    }
    const std::string word = SelectedWord();
    if (word.empty() || !capture_) {
        return;
    }
    // Asks for the keys held now; Shift and Alt steer which field is chosen.
    const Qt::KeyboardModifiers mods = queryModifiers();
    capture_(ChooseCaptureField(word, mods & Qt::ShiftModifier, mods & Qt::AltModifier), word,
             false);
}

void CRxView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PopulateContextMenu(menu);
    menu.exec(event->globalPos());
}

void CRxView::PopulateContextMenu(QMenu& menu) {
    const bool hasSel = textCursor().hasSelection();
    // The selected word, or nothing, is what a log search starts with.
    if (searchText_) {
        searchText_(hasSel ? SelectedWord() : std::string());
    }
    QAction* clearAct = menu.addAction(tr("Cl&ear"), this, &CRxView::ClearView);
    clearAct->setEnabled(!document()->isEmpty());
    // Received text is read-only: copying is all there is (no Cut, no Paste).
    menu.addAction(tr("C&opy"), this, &QTextEdit::copy)->setEnabled(hasSel);
    QAction* search = menu.addAction(tr("&Search in log..."));
    // The triggered handler calls logSearch_ unchecked and relies on the entry being disabled when
    // it is not set. Without logSearchEnabled_ the search counts as enabled.
    search->setEnabled(logSearch_ && (!logSearchEnabled_ || logSearchEnabled_()));
    connect(search, &QAction::triggered, this, [this] { logSearch_(); });
    if (hasSel) {
        const std::string word = SelectedWord();
        const WordClass kind = ClassifyWord(word);
        menu.addSeparator();
        auto add = [&](const QString& text, QsoField field, bool addCall, bool enabled) {
            QAction* a = menu.addAction(text);
            a->setEnabled(enabled);
            // Copies field and addCall, because it runs after add has returned. CaptureSelection
            // reads the selection again at that moment.
            connect(a, &QAction::triggered, this,
                    [this, field, addCall] { CaptureSelection(field, addCall); });
        };
        add(tr("&Call"), QsoField::Call, false, kind.callLike);
        add(tr("&Add call"), QsoField::Call, true, true);
        add(tr("&Name"), QsoField::Name, false, true);
        add(tr("&QTH"), QsoField::Qth, false, true);
        add(tr("&Rcvd"), QsoField::RstRcvd, false, kind.reportLike);
        add(tr("&Sent"), QsoField::RstSent, false, kind.reportLike);
        add(tr("N&otes"), QsoField::Notes, false, true);
    }
}

}  // namespace varkona
