/*
 * Shows each marker frequency in its own spin box and reads the boxes back on request. Nothing is
 * stored on OK: Markers() takes the live values, so after Cancel it would still return the edits.
 */
#include "app/ui/MarkersDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varkona {

MarkersDialog::MarkersDialog(const std::array<double, kCount>& markers, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Markers"));
    auto* form = new QFormLayout;
    for (int i = 0; i < kCount; ++i) {
        auto* field = new QDoubleSpinBox(this);
        // Set before the value, because a new QDoubleSpinBox ends at 99.99 and would cut 1500 down
        // to that.
        field->setRange(0, 5000);
        field->setDecimals(2);
        field->setSuffix(tr(" Hz"));
        field->setValue(markers[static_cast<std::size_t>(i)]);
        fields_[static_cast<std::size_t>(i)] = field;
        // Marker 1 gets the label "&1:", so Alt+1 goes to its field.
        form->addRow(tr("&%1:").arg(i + 1), field);
    }
    clearAll_ = new QPushButton(tr("&Clear all"), this);
    // With auto-default left on, Enter on this button would clear the fields instead of accepting.
    clearAll_->setAutoDefault(false);
    connect(clearAll_, &QPushButton::clicked, this, [this] {
        for (QDoubleSpinBox* f : fields_) {
            f->setValue(0);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addButton(clearAll_, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::array<double, MarkersDialog::kCount> MarkersDialog::Markers() const {
    std::array<double, kCount> m{};
    for (int i = 0; i < kCount; ++i) {
        m[static_cast<std::size_t>(i)] = fields_[static_cast<std::size_t>(i)]->value();
    }
    return m;
}

}  // namespace varkona
