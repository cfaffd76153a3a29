/*
 * Lets the user edit one macro's label and text and insert tags picked from a list. The tag lines
 * come from MacroTagHelpLines; InsertSelectedTag parses the current one back into its tag, and
 * both the "<<" button and a double click lead there. The dialog stores nothing itself: the caller
 * passes the editor form of the text in and reads Label() and Text() back once the dialog is
 * accepted.
 */
#include "macros/ui/MacroEditDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

#include "macros/MacroTagHelp.h"

namespace varkona {

MacroEditDialog::MacroEditDialog(const QString& prompt, const QString& label, const QString& text,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Edit user macro"));
    auto* grid = new QGridLayout(this);

    prompt_ = new QLabel(prompt, this);
    label_ = new QLineEdit(label, this);
    // An '&' mnemonic in the caller's prompt moves the focus to the label field.
    prompt_->setBuddy(label_);
    grid->addWidget(prompt_, 0, 0);
    grid->addWidget(label_, 1, 0);

    auto* textLabel = new QLabel(tr("&Text:"), this);
    text_ = new QPlainTextEdit(this);
    text_->setPlainText(text);
    // Tab leaves the field, so it cannot be used to type a tab character into a macro.
    text_->setTabChangesFocus(true);
    textLabel->setBuddy(text_);
    grid->addWidget(textLabel, 2, 0);
    grid->addWidget(text_, 3, 0);

    auto* insert = new QPushButton(QStringLiteral("<<"), this);
    // Otherwise Enter in the label field could press this button and insert a tag.
    insert->setAutoDefault(false);
    insert->setToolTip(tr("Insert the selected tag"));
    grid->addWidget(insert, 3, 1, Qt::AlignTop);

    list_ = new QListWidget(this);
    int widest = 0;
    for (const auto& line : MacroTagHelpLines()) {
        const QString text = QString::fromStdString(line);
        list_->addItem(text);
        list_->item(list_->count() - 1)->setToolTip(text);
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(text));
    }
    // A line is selected from the start, so "<<" has a tag to insert at once.
    list_->setCurrentRow(0);
    // Wide enough for every description in full (the scroll bar beside it).
    list_->setMinimumWidth(widest + list_->verticalScrollBar()->sizeHint().width() +
                           2 * list_->frameWidth() + 4 * list_->spacing() + 8);
    // The list spans the rows of both fields; the text row below takes up any extra height.
    grid->addWidget(list_, 0, 2, 4, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Enter makes a new line in the text, so OK is not the default button.
    for (QAbstractButton* b : buttons->buttons()) {
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);

    connect(insert, &QPushButton::clicked, this, &MacroEditDialog::InsertSelectedTag);
    connect(list_, &QListWidget::itemDoubleClicked, this, &MacroEditDialog::InsertSelectedTag);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // With the caret at the end, a first inserted tag follows the existing text instead of
    // preceding it.
    text_->moveCursor(QTextCursor::End);
    text_->setFocus();
}

QString MacroEditDialog::prompt() const {
    return prompt_->text();
}

QString MacroEditDialog::Label() const {
    return label_->text();
}

// Lines are separated by a bare LF, which is the form MacroTextFromEditor needs.
QString MacroEditDialog::Text() const {
    return text_->toPlainText();
}

// Does nothing without a current line or on a separator, for which TagOfHelpLine returns nullopt.
// Selected text is replaced by the tag.
void MacroEditDialog::InsertSelectedTag() {
    const QListWidgetItem* item = list_->currentItem();
    if (item == nullptr) {
        return;
    }
    const auto tag = TagOfHelpLine(item->text().toStdString());
    if (!tag) {
        return;
    }
    text_->insertPlainText(QString::fromStdString(*tag));
    // Only an empty label is filled, so one typed by the user is kept. Inserting "<CALL>" and then
    // "<NAME>" into a blank macro leaves the label "CALL".
    if (label_->text().isEmpty()) {
        label_->setText(QString::fromStdString(LabelForTag(*tag)));
    }
    // Returns the focus from the list or button, so typing continues right after the tag.
    text_->setFocus();
}

}  // namespace varkona
