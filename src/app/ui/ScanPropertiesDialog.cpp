/*
 * Edits the scan type, the dwell time and two mark options in the caller's MainSettings. The radio
 * button ids 0 to 2 are the very numbers kept in scanType, so their order fixes what a saved value
 * means. The constructor copies the settings into the widgets, and Store, called by accept, copies
 * them back.
 */
#include "app/ui/ScanPropertiesDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "app/MainSettings.h"

namespace varkona {

ScanPropertiesDialog::ScanPropertiesDialog(MainSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(tr("Scan properties"));
    auto* grid = new QGridLayout(this);
    type_ = new QButtonGroup(this);
    const char* names[] = {"Only once", "Dwell time:", "Continue on squelch"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(tr(names[i]), this);
        r->setObjectName(QStringLiteral("scanType%1").arg(i));
        type_->addButton(r, i);
        grid->addWidget(r, i, 0);
    }
    dwell_ = new QSpinBox(this);
    dwell_->setObjectName(QStringLiteral("dwell"));
    dwell_->setRange(1, 3600);
    grid->addWidget(dwell_, 1, 1);
    grid->addWidget(new QLabel(tr("sec"), this), 1, 2);
    markTime_ = new QCheckBox(tr("Time marks"), this);
    markFq_ = new QCheckBox(tr("Frequency marks"), this);
    grid->addWidget(markTime_, 3, 0);
    grid->addWidget(markFq_, 4, 0);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(box, 5, 0, 1, 3);

    const int type = settings_.scanType;
    // A stored type outside 0 to 2, such as 7, selects button 1, so one button is always checked
    // at the start.
    if (QAbstractButton* b = type_->button(type >= 0 && type <= 2 ? type : 1)) {
        b->setChecked(true);
    }
    // The range set above limits this: a stored 0 shows as 1, and OK then saves 1.
    dwell_->setValue(settings_.scanDwell);
    markTime_->setChecked(settings_.scanMarkTime);
    markFq_->setChecked(settings_.scanMarkFq);
    // idClicked reports clicks, not setChecked, hence the direct call that follows.
    connect(type_, &QButtonGroup::idClicked, this, [this] { UpdateEnables(); });
    UpdateEnables();
}

void ScanPropertiesDialog::UpdateEnables() {
    dwell_->setEnabled(type_->checkedId() == 1);
}

void ScanPropertiesDialog::Store() {
    settings_.scanType = type_->checkedId();
    // Stored even while the field is greyed out, so the dwell time survives a change of type.
    settings_.scanDwell = dwell_->value();
    settings_.scanMarkTime = markTime_->isChecked();
    settings_.scanMarkFq = markFq_->isChecked();
}

void ScanPropertiesDialog::accept() {
    Store();
    QDialog::accept();
}

}  // namespace varkona
