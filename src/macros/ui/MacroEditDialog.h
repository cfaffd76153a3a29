#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace varkona {

// "Edit user macro": one macro's label and text, with a list of the tags to
// insert at the caret.
class MacroEditDialog : public QDialog {
    Q_OBJECT
public:
    // `prompt` is "Label for F7:" or the like; `text` uses LF between lines.
    MacroEditDialog(const QString& prompt, const QString& label, const QString& text,
                    QWidget* parent = nullptr);

    QString Label() const;
    QString Text() const;

    // The "<<" button: types the selected list line's tag into the text.
    void InsertSelectedTag();

    QString prompt() const;
    QLineEdit* labelEdit() const { return label_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QListWidget* tagList() const { return list_; }

private:
    QLabel* prompt_ = nullptr;
    QLineEdit* label_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace varkona
