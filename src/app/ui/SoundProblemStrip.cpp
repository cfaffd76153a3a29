/*
 * Shows why there is no audio in an amber strip, and builds the longer message for a failed
 * capture start. NoteProblem() only stores the reason; it reaches the label and tooltip at the
 * next Refresh(true). DescribeCaptureFailure() is independent of the widget and works from the
 * engine's text and the device's own error.
 */
#include "app/ui/SoundProblemStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <utility>

#include "audio/SoundEngine.h"
#include "audio/devices/FileSoundDevice.h"

namespace varkona {

SoundProblemStrip::SoundProblemStrip(QWidget* parent, std::function<void()> openSoundCard)
    : QFrame(parent) {
    setObjectName(QStringLiteral("NoAudio"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // A warning's amber, readable on light and dark desktops alike.
    QPalette warn = palette();
    warn.setColor(QPalette::Window, QColor(255, 236, 179));
    warn.setColor(QPalette::WindowText, QColor(60, 40, 0));
    setPalette(warn);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("NoAudioText"));
    text_->setTextFormat(Qt::PlainText);
    // Ignoring the label's width hint keeps a long reason from forcing the window wider; the label
    // takes whatever room the button leaves.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* fix = new QPushButton(tr("&Sound card..."), this);
    fix->setObjectName(QStringLiteral("NoAudioSoundCard"));
    fix->setAutoDefault(false);
    connect(fix, &QPushButton::clicked, this, [open = std::move(openSoundCard)] {
        if (open) {
            open();
        }
    });
    row->addWidget(text_, 1);
    row->addWidget(fix);
    hide();
}

void SoundProblemStrip::NoteProblem(const QString& text) {
    problem_ = text;
}

void SoundProblemStrip::Refresh(bool noAudio) {
    // The label gets only the first line of the reason and the tooltip all of it, so advice after
    // a line break is read by hovering. Going back to audio hides the strip but keeps the stored
    // reason.
    if (noAudio) {
        const QString why =
            problem_.isEmpty() ? tr("the sound card is not open") : problem_.section(u'\n', 0, 0);
        const QString text = tr("No audio: %1").arg(why);
        text_->setText(text);
        setToolTip(problem_.isEmpty() ? text : problem_);
    }
    setVisible(noAudio);
}

std::string DescribeCaptureFailure(const std::string& engineText, SoundEngine& sound,
                                   SoundDevice& device) {
    // Copied before the inputs are listed, so later calls on the device cannot change it.
    const std::string reason = device.LastError();
    if (dynamic_cast<FileSoundDevice*>(&device) != nullptr) {
        // A recording given in place of the sound card: a file error, said as one.
        return "Cannot read the recording " + (reason.empty() ? std::string("file") : reason) +
               ".\nCheck the file name given with --input.";
    }
    std::string text = engineText;
    const auto inputs = device.InputDevices();
    if (inputs.empty()) {
        text +=
            ": there is no sound input on this computer (no sound card, or the sound server "
            "offers none)";
    } else {
        // A chosen name wins over the index and is shown by its description, or as it stands when
        // no listed input matches. Without a name, an index such as -1 or one past the list keeps
        // the preferred card's text.
        std::string name = kPreferredSoundcardText;
        const std::string& chosen = sound.InputDeviceName();
        const int id = sound.InputDevice();
        if (!chosen.empty()) {
            name = chosen;
            for (const auto& entry : inputs) {
                if (entry.name == chosen) {
                    name = entry.description;
                }
            }
        } else if (id >= 0 && static_cast<std::size_t>(id) < inputs.size()) {
            name = inputs[static_cast<std::size_t>(id)].description;
        }
        text += ": the input \"" + name + "\" cannot be opened";
        if (!reason.empty()) {
            text += " (" + reason + ")";
        }
    }
    text +=
        ".\nChoose a working input with Options > Sound card..., or close the program that "
        "holds it.";
    return text;
}

}  // namespace varkona
