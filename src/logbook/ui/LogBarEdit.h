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
    // The field asks for room for `preferred` characters and needs at least
    // `minimum` (capitals or digits where only those are typed).
    void SetWidthInCharacters(int minimum, int preferred);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    // The width of `characters` typical characters of this field, frame included.
    int WidthFor(int characters) const;

    bool upperCase_ = false;
    bool digitsOnly_ = false;
    int minimumCharacters_ = 0;
    int preferredCharacters_ = 0;
};

}  // namespace varkona
