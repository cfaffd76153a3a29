/*
 * Lets the operator change one logged contact in a form and hands the values back only when they
 * can be stored. EditRecord is the way in: it turns the record into edit values, runs the dialog
 * and writes the values back on OK. The dialog works on its own copy, which accept replaces after
 * the date and the frequency have passed their checks, so a cancelled or rejected entry leaves the
 * record as it was.
 */
#include "logbook/ui/EditQsoDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cmath>

#include "logbook/ui/LogUiText.h"

namespace varkona {

namespace {

// Formats with three decimals and strips what is not needed: 7035.500 becomes "7035.5" and
// 14070.000 becomes "14070". The loop ends once the point is gone, so the zeros of a whole number
// stay: 100.000 gives "100", not "1".
QString KilohertzText(double kilohertz) {
    // Enough decimals for whole hertz, none trailing.
    QString text = QString::number(kilohertz, 'f', 3);
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) {
        text.chop(1);
    }
    return text;
}

}  // namespace

EditQsoDialog::EditQsoDialog(const QsoEdit& values, QWidget* parent)
    : QDialog(parent), values_(values) {
    setWindowTitle(tr("Edit QSO"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    // Registers each field in edits_ as it is created; accept reads them all from there, so every
    // Field value needs its make call.
    const auto make = [&](Field field, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edits_[field] = edit;
        return edit;
    };
    auto* dateEdit = make(DateField, QString::fromStdString(logui::ListDateTime(values.start)));
    dateEdit->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:MM:SS"));
    dateEdit->setToolTip(
        tr("UTC, as YYYY-MM-DD HH:MM:SS (seconds may be left out); a time "
           "alone keeps the date"));
    // The doubled ampersand shows as a plain one; the single one marks the shortcut letter.
    form->addRow(tr("&Date && time (UTC):"), dateEdit);
    auto* khzRow = new QHBoxLayout;
    khzRow->addWidget(make(KilohertzField, KilohertzText(values.kilohertz)), 1);
    khzRow->addWidget(new QLabel(tr("kHz"), this));
    // The form sets the buddy by itself when a row holds a widget, but this row holds a layout, so
    // the label is built by hand to make its shortcut reach the field.
    auto* frequencyLabel = new QLabel(tr("&Frequency:"), this);
    frequencyLabel->setBuddy(edits_[KilohertzField]);
    form->addRow(frequencyLabel, khzRow);
    form->addRow(tr("&Mode:"), make(ModeField, QString::fromStdString(values.mode)));
    form->addRow(tr("&Call:"), make(CallField, QString::fromStdString(values.call)));
    form->addRow(tr("&Name:"), make(NameField, QString::fromStdString(values.name)));
    form->addRow(tr("&QTH:"), make(QthField, QString::fromStdString(values.qth)));
    form->addRow(tr("RST &recvd:"),
                 make(RstReceivedField, QString::fromStdString(values.rstReceived)));
    form->addRow(tr("RST &sent:"), make(RstSentField, QString::fromStdString(values.rstSent)));
    form->addRow(tr("N&otes:"), make(NotesField, QString::fromStdString(values.notes)));
    edits_[NotesField]->setMinimumWidth(
        edits_[NotesField]->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 20);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &EditQsoDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditQsoDialog::reject);

    showMessage_ = [this](const QString& message) {
        QMessageBox::warning(this, QStringLiteral("Varkona"), message);
    };
}

// Takes the place of the plain accept on OK. A failed check puts the focus on the field, shows a
// message and returns without calling the base class, so the dialog stays open with the typed
// texts in place.
void EditQsoDialog::accept() {
    // The contact's present start is passed along to supply the date when only a time was typed.
    const auto start = logui::ParseDateTime(edits_[DateField]->text().toStdString(), values_.start);
    if (!start) {
        edits_[DateField]->setFocus();
        showMessage_(tr("\"%1\" is no date and time.\nPlease enter them as YYYY-MM-DD "
                        "HH:MM:SS (UTC), for example %2, or a time alone as HH:MM.")
                         .arg(edits_[DateField]->text().trimmed(),
                              QString::fromStdString(logui::ListDateTime(values_.start))));
        return;
    }
    bool ok = false;
    const QString khzText = edits_[KilohertzField]->text().trimmed();
    double kilohertz = khzText.toDouble(&ok);
    if (!ok) {
        // The second try covers a decimal comma: "14070,5" fails above and is read as 14070.5
        // where the operator's locale writes it so. As the point is tried first, "14.070" means
        // 14.07 in every locale.
        kilohertz = QLocale().toDouble(khzText, &ok);
    }
    // The log holds whole, positive hertz in 32 bits.
    if (!ok || !std::isfinite(kilohertz)) {
        edits_[KilohertzField]->setFocus();
        showMessage_(tr("Please enter a number."));
        return;
    }
    // The limit is the largest signed 32-bit number, taken in hertz: 2147483 kHz passes and
    // 2147484 kHz does not. Zero is allowed.
    if (kilohertz < 0.0 || kilohertz * 1000.0 > 2147483647.0) {
        edits_[KilohertzField]->setFocus();
        showMessage_(tr("Please enter a frequency from 0 to 2147483 kHz."));
        return;
    }
    values_.start = *start;
    values_.kilohertz = kilohertz;
    values_.mode = edits_[ModeField]->text().toStdString();
    values_.call = edits_[CallField]->text().toStdString();
    values_.name = edits_[NameField]->text().toStdString();
    values_.qth = edits_[QthField]->text().toStdString();
    values_.rstReceived = edits_[RstReceivedField]->text().toStdString();
    values_.rstSent = edits_[RstSentField]->text().toStdString();
    values_.notes = edits_[NotesField]->text().toStdString();
    QDialog::accept();
}

// Returns false on Cancel with the record untouched. The result window uses this as its default
// editQso prompt and relies on that return value to drop the edit.
bool EditQsoDialog::EditRecord(QsoRecord& record, QWidget* parent) {
    EditQsoDialog dialog(QsoEditFromRecord(record), parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    ApplyQsoEdit(dialog.Values(), record);
    return true;
}

}  // namespace varkona
