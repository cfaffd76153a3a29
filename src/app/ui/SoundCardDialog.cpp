#include "app/ui/SoundCardDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>

#include "app/MainFrameLogic.h"

namespace varkona {

namespace {

void Fill(QComboBox* box, const std::vector<std::string>& names, int deviceId) {
    for (const auto& n : names) {
        box->addItem(QString::fromStdString(n));
    }
    box->setCurrentIndex(std::clamp(deviceId + 1, 0, std::max(box->count() - 1, 0)));
}

}  // namespace

SoundCardDialog::SoundCardDialog(MainFrameLogic& frame, QWidget* parent)
    : QDialog(parent), frame_(frame) {
    setWindowTitle(tr("Sound card"));
    auto* form = new QFormLayout(this);
    input_ = new QComboBox(this);
    output_ = new QComboBox(this);
    rate_ = new QLineEdit(QString::number(frame.SampleRate()), this);
    rate_->setValidator(new QIntValidator(0, 99999, rate_));
    form->addRow(tr("Input"), input_);
    form->addRow(tr("Output"), output_);
    form->addRow(tr("Samplerate, Hz"), rate_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundCardDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundCardDialog::reject);

    SoundEngine& sound = frame.Sound();
    const auto inputs = sound.InputChoices();
    const auto outputs = sound.OutputChoices();
    Fill(input_, inputs, sound.InputDevice());
    Fill(output_, outputs, sound.OutputDevice());
    // The first entry of each list is the preferred device.
    if (inputs.size() <= 1 || outputs.size() <= 1) {
        hasDevices_ = false;
        QMessageBox::warning(
            parent, QStringLiteral("Varkona"),
            inputs.size() <= 1 ? tr("No input devices found!") : tr("No output devices found!"));
    }
}

void SoundCardDialog::accept() {
    bool ok = false;
    const int rate = rate_->text().toInt(&ok);
    if (!ok || rate < 7000 || rate > 12000) {
        QMessageBox::warning(this, QStringLiteral("Varkona"),
                             tr("Please enter an integer between 7000 and 12000."));
        return;
    }
    const int in = input_->currentIndex() - 1;
    const int out = output_->currentIndex() - 1;
    MainSettings& s = frame_.Settings();
    s.soundSampleRate = rate;
    s.mixerDevice = in;
    s.mixerDeviceOut = out;
    frame_.Sound().ApplySoundCard(rate, in, out);
    QDialog::accept();
}

}  // namespace varkona
