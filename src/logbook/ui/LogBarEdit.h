#pragma once

#include <QLineEdit>

namespace varkona {

// An edit field of the log bar. Dropped plain text replaces the whole field
// (cleaned like a captured word); focusing it by its shortcut puts the caret at
// the end instead of selecting the text.
class LogBarEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LogBarEdit(QWidget* parent = nullptr);

    // Letters are forced to upper case, typed or dropped.
    void SetUpperCase(bool on);
    // Only digits are accepted, typed or dropped.
    void SetDigitsOnly(bool on);

    // Puts `text` in the field as a drop does; false when the cleaned text is
    // empty or not acceptable here (the field is then unchanged).
    bool TakeDroppedText(const QString& text);

signals:
    // The field's text was replaced by a drop.
    void TextDropped();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool upperCase_ = false;
    bool digitsOnly_ = false;
};

}  // namespace varkona
