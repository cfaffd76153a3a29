#include "app/ui/SoundCardDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

#include "app/MainFrameLogic.h"
#include "app/SoundDeviceSettings.h"
#include "audio/SoundEngine.h"

namespace varkona {

namespace {

// "Preferred soundcard", then the devices by description with their stable
// names as tooltips (two cards of one make share a description). The chosen
// device is found by its name where it has one, else by its id.
void Fill(QComboBox* box, const std::vector<SoundDeviceEntry>& devices, const std::string& name,
          int deviceId) {
    box->addItem(QString::fromUtf8(kPreferredSoundcardText));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        box->addItem(QString::fromStdString(devices[i].description));
        box->setItemData(box->count() - 1, QString::fromStdString(devices[i].name),
                         Qt::ToolTipRole);
        if (!name.empty() && devices[i].name == name) {
            deviceId = static_cast<int>(i);
        }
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
    // The field is the rate Varkona works at, not the card's: cards and
    // recordings at 44.1 or 48 kHz are converted to it.
    auto* hint = new QLabel(tr("Varkona's working rate, 7000 to 12000 (normally 11025). Sound "
                               "cards and recordings at 44100 or 48000 Hz are converted to it; "
                               "change it only to correct a card's clock."),
                            this);
    hint->setObjectName(QStringLiteral("RateHint"));
    hint->setWordWrap(true);
    form->addRow(QString(), hint);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundCardDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundCardDialog::reject);

    SoundEngine& sound = frame.Sound();
    // Listed afresh each time: a card plugged in since shows up.
    const auto inputs = sound.Device().InputDevices();
    const auto outputs = sound.Device().OutputDevices();
    Fill(input_, inputs, sound.InputDeviceName(), sound.InputDevice());
    Fill(output_, outputs, sound.OutputDeviceName(), sound.OutputDevice());
    // Without a card the dialog still opens, and says what is missing, so the
    // sample rate can be set and the lists seen.
    QStringList missing;
    if (inputs.empty()) {
        missing << tr("No input devices found: nothing can be received.");
    }
    if (outputs.empty()) {
        missing << tr("No output devices found: nothing can be transmitted.");
    }
    if (!missing.isEmpty()) {
        hasDevices_ = false;
        missing_ = new QLabel(missing.join('\n') + '\n' +
                                  tr("Connect a sound card, or check that the sound server "
                                     "is running, and open this dialog again."),
                              this);
        missing_->setWordWrap(true);
        missing_->setStyleSheet(QStringLiteral("color: #b00000"));
        form->insertRow(0, missing_);
    }
}

void SoundCardDialog::accept() {
    bool ok = false;
    const int rate = rate_->text().toInt(&ok);
    if (!ok || rate < kMinSampleRate || rate > kMaxSampleRate) {
        QString text = tr("Please enter an integer between 7000 and 12000.");
        if (ok && rate > kMaxSampleRate) {
            text += QStringLiteral("\n\n") +
                    tr("%1 Hz is a sound card's own rate: Varkona converts the card's audio to "
                       "its working rate, normally 11025 Hz.")
                        .arg(rate);
        }
        QMessageBox::warning(this, QStringLiteral("Varkona"), text);
        return;
    }
    const int in = input_->currentIndex() - 1;
    const int out = output_->currentIndex() - 1;
    MainSettings& s = frame_.Settings();
    s.soundSampleRate = rate;
    frame_.Sound().ApplySoundCard(rate, in, out);
    StoreSoundDeviceChoice(s, frame_.Sound());
    QDialog::accept();
}

}  // namespace varkona
