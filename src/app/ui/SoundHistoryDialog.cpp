/*
 * Lets the user set the length of the sound history in seconds and applies it on OK. The field
 * starts from the stored setting, and accept() replaces both the frame's history and that setting.
 * Cancel changes neither.
 */
#include "app/ui/SoundHistoryDialog.h"

#include <QDialogButtonBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/MainFrameLogic.h"
#include "audio/SoundHistory.h"

namespace varkona {

SoundHistoryDialog::SoundHistoryDialog(MainFrameLogic& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    setWindowTitle(tr("Sound history"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Sound History, seconds\n(Use Shift key when tuning)"), this));
    seconds_ = new QLineEdit(QString::number(frame.Settings().soundHistory.Get()), this);
    seconds_->setValidator(new QIntValidator(-99999, 99999, seconds_));
    layout->addWidget(seconds_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundHistoryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundHistoryDialog::reject);
}

void SoundHistoryDialog::SetValue(int seconds) {
    seconds_->setText(QString::number(seconds));
}

// An empty field or a lone minus sign reads as 0 here, because OK does not consult the validator.
// A refused value returns early, so the dialog stays open.
void SoundHistoryDialog::accept() {
    const auto accepted = SoundHistory::AcceptSeconds(seconds_->text().toInt());
    if (!accepted) {
        QMessageBox::warning(this, QStringLiteral("Varkona"),
                             QString::fromLatin1(SoundHistory::kTooBigValueText));
        return;
    }
    const int seconds = *accepted;
    // The old history goes even when the number is unchanged. With 0 or less none is created; when
    // creation fails, the new setting stays stored.
    frame_.History().Discard();
    frame_.Settings().soundHistory = seconds;
    if (seconds > 0 && !frame_.History().Create(seconds, frame_.SampleRate())) {
        QMessageBox::warning(this, QStringLiteral("Varkona"),
                             tr("Not enough memory for the sound history"));
    }
    QDialog::accept();
}

}  // namespace varkona
