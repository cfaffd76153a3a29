/*
 * Edits the operator's data and keeps no copy of it: Result() and Locator() read the controls
 * whenever they are called. The locator is not part of PersonalData, so it goes in through
 * SetLocator() and comes out through Locator(). OK closes the dialog only if the locator is blank
 * or valid.
 */
#include "app/ui/PersonalDataDialog.h"
#include "app/ui/QtText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "logbook/Adif.h"

namespace varkona {

PersonalDataDialog::PersonalDataDialog(const PersonalData& data, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Personal data"));
    auto* layout = new QVBoxLayout(this);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("Reason"));
    reason_->setWordWrap(true);
    reason_->hide();
    layout->addWidget(reason_);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    // Takes the member pointer by reference and sets it to the new field. The label is returned
    // for the one row that has to be greyed out together with its field.
    auto addRow = [&](int row, const QString& label, QLineEdit*& edit, const char* name,
                      const std::string& value) -> QLabel* {
        edit = new QLineEdit(Q(value), this);
        edit->setObjectName(QString::fromLatin1(name));
        auto* l = new QLabel(label, this);
        l->setBuddy(edit);
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row, 1);
        return l;
    };
    addRow(0, tr("&Call"), call_, "Call", data.call);
    addRow(1, tr("&Name"), name_, "Name", data.name);
    addRow(2, tr("&QTH"), qth_, "Qth", data.qth);
    // Starts empty until SetLocator() is called.
    addRow(3, tr("&Locator"), locator_, "Locator", "");
    locator_->setPlaceholderText(tr("grid square, e.g. JO01ab"));
    locator_->setToolTip(
        tr("Your Maidenhead grid square: written to exported logs as "
           "MY_GRIDSQUARE"));
    // The fields share a grid column, so this widens all of them.
    call_->setMinimumWidth(fontMetrics().averageCharWidth() * 28);

    useCwId_ = new QCheckBox(tr("Use CW&ID"), this);
    useCwId_->setObjectName(QStringLiteral("UseCwId"));
    useCwId_->setChecked(data.useCwId);
    // Both radio buttons have the dialog as parent, which makes them one exclusive pair.
    fast_ = new QRadioButton(tr("&Fast"), this);
    fast_->setObjectName(QStringLiteral("Fast"));
    slow_ = new QRadioButton(tr("&Slow"), this);
    slow_->setObjectName(QStringLiteral("Slow"));
    (data.fastCwId == 1 ? slow_ : fast_)->setChecked(true);
    auto* speed = new QHBoxLayout;
    speed->addWidget(useCwId_);
    speed->addStretch(1);
    speed->addWidget(fast_);
    speed->addWidget(slow_);
    grid->addLayout(speed, 4, 0, 1, 2);
    cwIdLabel_ = addRow(5, tr("CWI&D"), cwId_, "CwId", data.cwId);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Trimmed first, so a field of spaces counts as blank and passes.
        const std::string typed = locator_->text().trimmed().toStdString();
        if (!typed.empty() && NormaliseGridsquare(typed).empty()) {
            // Uses the reason line, replacing any text the caller had put there.
            SetReason(tr("\"%1\" is no grid square: two letters A-R, two digits, then "
                         "optionally two letters a-x (e.g. JO01ab).")
                          .arg(locator_->text()));
            locator_->setFocus();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Only the operator's edits: opening the dialog keeps a hand-made CW identification.
    connect(call_, &QLineEdit::textEdited, this,
            [this](const QString& text) { cwId_->setText(Q(CwIdForCall(text.toStdString()))); });
    connect(useCwId_, &QCheckBox::toggled, this, &PersonalDataDialog::UpdateEnabled);
    // The box was ticked before its signal was connected, so the first state has to be set by
    // hand.
    UpdateEnabled();
    call_->setFocus();
}

// Greys out the identification text and its speed while CW ID is off. Disabled controls keep their
// contents, and Result() still returns them.
void PersonalDataDialog::UpdateEnabled() {
    const bool on = useCwId_->isChecked();
    // The casts give the list a single element type, which a range-for over braces needs.
    for (QWidget* w : {static_cast<QWidget*>(cwIdLabel_), static_cast<QWidget*>(cwId_),
                       static_cast<QWidget*>(fast_), static_cast<QWidget*>(slow_)}) {
        w->setEnabled(on);
    }
}

void PersonalDataDialog::SetLocator(const std::string& locator) {
    // Shown as given; a bad value is noticed only at OK or by Locator().
    locator_->setText(QString::fromStdString(locator));
}

std::string PersonalDataDialog::Locator() const {
    return NormaliseGridsquare(locator_->text().toStdString());
}

void PersonalDataDialog::SetReason(const QString& reason) {
    reason_->setText(reason);
    // An empty reason hides the line, so it takes no room in the layout.
    reason_->setVisible(!reason.isEmpty());
}

// Texts are returned as typed, without trimming.
PersonalData PersonalDataDialog::Result() const {
    PersonalData d;
    d.call = call_->text().toStdString();
    d.name = name_->text().toStdString();
    d.qth = qth_->text().toStdString();
    d.cwId = cwId_->text().toStdString();
    d.useCwId = useCwId_->isChecked();
    // 1 means slow, whatever the field's name suggests. The constructor treats every other value
    // as fast, so a stored 5 comes back as 0.
    d.fastCwId = slow_->isChecked() ? 1 : 0;
    return d;
}

}  // namespace varkona
