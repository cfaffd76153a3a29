/*
 * A line edit that can force capitals or accept digits alone, asks for its width in characters,
 * and treats a text drop as a replacement of its contents. Typing goes through the validator,
 * while a drop goes through TakeDroppedText, which applies the same two flags itself before it
 * calls setText. The flags also pick the sample character that WidthFor measures for both size
 * hints.
 */
#include "logbook/ui/LogBarEdit.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QValidator>
#include <algorithm>

#include "logbook/ui/LogUiText.h"

namespace varkona {

namespace {

// Turns letters to upper case as they are typed.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

LogBarEdit::LogBarEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(true);
}

void LogBarEdit::SetUpperCase(bool on) {
    upperCase_ = on;
    // The field holds one validator, so whichever of SetUpperCase and SetDigitsOnly ran last
    // governs typing. WidthFor and TakeDroppedText read the flags instead.
    setValidator(on ? new UpperCaseValidator(this) : nullptr);
}

void LogBarEdit::SetDigitsOnly(bool on) {
    digitsOnly_ = on;
    setValidator(on ? new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this)
                    : nullptr);
}

void LogBarEdit::SetWidthInCharacters(int minimum, int preferred) {
    minimumCharacters_ = minimum;
    // A preferred width below the minimum is raised to it: (8, 5) is kept as 8 and 8.
    preferredCharacters_ = std::max(preferred, minimum);
    updateGeometry();
}

int LogBarEdit::WidthFor(int characters) const {
    // QLineEdit's own hint is room for 17 'x' plus its frame and margins.
    const QFontMetrics fm = fontMetrics();
    // The qualified call avoids endless recursion, since sizeHint here calls WidthFor. With a base
    // hint of 142 and an 'x' 7 wide, the frame is 142 - 119 = 23, so ten digits 8 wide ask for
    // 103.
    const int frame = QLineEdit::sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
    const QChar typical = upperCase_    ? QLatin1Char('N')
                          : digitsOnly_ ? QLatin1Char('0')
                                        : QLatin1Char('n');
    return frame + characters * fm.horizontalAdvance(typical);
}

QSize LogBarEdit::sizeHint() const {
    QSize size = QLineEdit::sizeHint();
    if (preferredCharacters_ > 0) {
        size.setWidth(WidthFor(preferredCharacters_));
    }
    return size;
}

QSize LogBarEdit::minimumSizeHint() const {
    QSize size = QLineEdit::minimumSizeHint();
    if (minimumCharacters_ > 0) {
        size.setWidth(WidthFor(minimumCharacters_));
    }
    return size;
}

bool LogBarEdit::TakeDroppedText(const QString& text) {
    QString cleaned = QString::fromStdString(logui::CleanDroppedText(text.toStdString()));
    if (cleaned.isEmpty()) {
        return false;
    }
    if (upperCase_) {
        cleaned = cleaned.toUpper();
    }
    if (digitsOnly_) {
        // Checked before setText, so a single character outside 0 to 9 refuses the whole drop and
        // leaves the old text.
        for (const QChar ch : cleaned) {
            if (ch < u'0' || ch > u'9') {
                return false;
            }
        }
    }
    setText(cleaned);
    emit TextDropped();
    return true;
}

void LogBarEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void LogBarEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void LogBarEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Copy, never move: the source keeps its text.
    event->setDropAction(Qt::CopyAction);
    // accept() keeps the copy action just set; acceptProposedAction() would put the source's
    // proposed action back.
    event->accept();
    TakeDroppedText(event->mimeData()->text());
}

void LogBarEdit::focusInEvent(QFocusEvent* event) {
    // The base class selects the text on shortcut focus, so it has to run before deselect().
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::ShortcutFocusReason) {
        deselect();
        end(false);
    }
}

}  // namespace varkona
