/*
 * Asks for a search text in a modal dialog: each button's handler settles searchText_ before it
 * closes the dialog, and Ask hands that value on only when the dialog was accepted.
 */
#include "logbook/ui/SearchLogDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "logbook/LogBrowser.h"

namespace varkona {

SearchLogDialog::SearchLogDialog(const QString& initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Search in logfile"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Find contacts with:"), this);
    edit_ = new QLineEdit(initial, this);
    edit_->setPlaceholderText(tr("a call, name, QTH or any text in the log line"));
    edit_->setToolTip(
        tr("Lists every contact whose log line holds this text (any case). "
           "\"Whole log\" lists them all."));
    // With the initial text selected, the first key typed replaces it.
    edit_->selectAll();
    label->setBuddy(edit_);
    row->addWidget(label);
    row->addWidget(edit_, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    search_ = buttons->addButton(tr("Sea&rch"), QDialogButtonBox::AcceptRole);
    wholeLog_ = buttons->addButton(tr("Whole &log"), QDialogButtonBox::ActionRole);
    cancel_ = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    search_->setDefault(true);
    layout->addWidget(buttons);

    connect(search_, &QPushButton::clicked, this, [this] {
        // An emptied field still gives a value, an empty string, which callers can tell from the
        // nullopt of a cancel.
        searchText_ = edit_->text().toUpper().toStdString();
        accept();
    });
    // An ActionRole button does not make the box emit accepted(), so this handler has to close the
    // dialog itself.
    connect(wholeLog_, &QPushButton::clicked, this, [this] {
        searchText_ = std::string(kWholeLog);
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        searchText_.reset();
        reject();
    });
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
}

std::optional<std::string> SearchLogDialog::Ask(const QString& initial, QWidget* parent) {
    SearchLogDialog dialog(initial, parent);
    // Escape rejects the dialog without running the Cancel handler; the result code covers that
    // way out too.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.SearchText();
}

}  // namespace varkona
