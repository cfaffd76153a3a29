/*
 * Lays out one row of widgets per band and copies them back into the band table only when every
 * row is valid. The constructor builds widgets for the hidden bands too, so accept() can read all
 * rows in the same way. Band indexes serve as row indexes and as button ids, which ties a checked
 * button directly to its band. Until accept() succeeds, table_ and bandIndex_ hold what the caller
 * passed in.
 */
#include "app/ui/BandDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varkona {

namespace {

// Kilohertz as the operator reads them: no exponent, no trailing zeros past
// the first decimal.
QString StartText(float khz) {
    // Six decimals first, then the zeros go: 14070 becomes "14070.000000" and ends as "14070.0".
    // The C locale keeps the decimal point that accept() parses, whatever the user's locale.
    QString t = QLocale::c().toString(static_cast<double>(khz), 'f', 6);
    while (t.endsWith('0') && !t.endsWith(".0")) {
        t.chop(1);
    }
    return t;
}

}  // namespace

BandDialog::BandDialog(const BandTable& table, int bandIndex, int fourband, QWidget* parent)
    : QDialog(parent), table_(table), bandIndex_(bandIndex) {
    setWindowTitle(tr("Band properties"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Activate")), 0, 0);
    grid->addWidget(new QLabel(tr("Band")), 0, 1);
    grid->addWidget(new QLabel(tr("Spectrum start")), 0, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Spectrum options")), 0, 4, 1, 3);
    // The radio buttons all have the dialog as parent, and Qt would treat them as one exclusive
    // set. This group and the one in each row separate the choice of band from the choices of
    // option.
    activate_ = new QButtonGroup(this);
    const std::vector<int> shown = BandListIndices(fourband);
    int line = 1;
    for (int i = 0; i < BandTable::kBandCount; ++i) {
        RowWidgets& r = rows_[static_cast<std::size_t>(i)];
        const Band& band = table.At(i);
        r.activate = new QRadioButton(this);
        r.activate->setChecked(i == bandIndex);
        activate_->addButton(r.activate, i);
        r.name = new QLineEdit(QString::fromStdString(band.name), this);
        r.name->setMaxLength(15);
        r.start = new QLineEdit(StartText(band.spectrumStart), this);
        r.start->setAlignment(Qt::AlignRight);
        r.options = new QButtonGroup(this);
        const bool visible = std::find(shown.begin(), shown.end(), i) != shown.end();
        QWidget* cells[] = {r.activate, r.name, r.start, nullptr, nullptr, nullptr, nullptr};
        auto* khz = new QLabel(tr("kHz"), this);
        cells[3] = khz;
        const char* names[] = {"Tone", "USB", "LSB"};
        for (int o = 0; o < 3; ++o) {
            auto* b = new QRadioButton(tr(names[o]), this);
            b->setChecked(o == FrequencyModeNumber(band.spectrumOption));
            r.options->addButton(b, o);
            cells[4 + o] = b;
        }
        for (int c = 0; c < 7; ++c) {
            // Rows the band list does not offer stay out of sight and keep their values.
            cells[c]->setVisible(visible);
            // Hidden cells stay out of the grid but still belong to the dialog, so their values
            // remain readable.
            if (visible) {
                grid->addWidget(cells[c], line, c);
            }
        }
        // Only a visible row uses up a grid line, so hidden bands leave no gaps.
        line += visible ? 1 : 0;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &BandDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BandDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QRadioButton* BandDialog::OptionButton(int row, FrequencyMode option) const {
    return qobject_cast<QRadioButton*>(
        rows_[Row(row)].options->button(FrequencyModeNumber(option)));
}

void BandDialog::accept() {
    // Edits go into a copy: if the third row is invalid, the first two must not have changed
    // table_ already.
    BandTable edited = table_;
    for (int i = 0; i < BandTable::kBandCount; ++i) {
        const RowWidgets& r = rows_[static_cast<std::size_t>(i)];
        bool ok = false;
        const double khz = QLocale::c().toDouble(r.start->text().trimmed(), &ok);
        // Hidden rows pass this check as well. On failure the base accept() is not reached, so the
        // dialog stays open with the faulty text selected for retyping.
        if (!ok || khz < 0 || khz > 1e7) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("Please enter the spectrum start in kHz, from 0 to 10000000, for example "
                   "14070.0."));
            r.start->setFocus();
            r.start->selectAll();
            return;
        }
        Band& band = edited.At(i);
        band.name = r.name->text().toStdString();
        band.spectrumStart = static_cast<float>(khz);
        // checkedId() is -1 when no option is checked; the row then takes option number 0.
        band.spectrumOption = FrequencyModeFromNumber(std::max(r.options->checkedId(), 0));
    }
    table_ = edited;
    // With no band checked, the index given to the constructor stands.
    if (activate_->checkedId() >= 0) {
        bandIndex_ = activate_->checkedId();
    }
    QDialog::accept();
}

}  // namespace varkona
