#include "app/ui/CMainFrame.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/MixerProgram.h"
#include "app/RigPeripherals.h"
#include "app/ui/BandDialog.h"
#include "app/ui/PaletteDialog.h"
#include "app/ui/PttInterfaceDialog.h"
#include "app/ui/ScanPropertiesDialog.h"
#include "app/ui/SoundCardDialog.h"
#include "app/ui/SoundHistoryDialog.h"
#include "app/ui/SquelchBox.h"
#include "audio/SoundEngine.h"
#include "audio/devices/SoundSystem.h"
#include "base/AppPaths.h"
#include "logbook/ui/LogbookWindows.h"
#include "spectrum/ui/CSpectrumView.h"

namespace varkona {

void CMainFrame::SoundCardDialog() {
    varkona::SoundCardDialog dlg(*logic_, this);
    RunDialog(dlg);
}

void CMainFrame::PttInterfaceDialog() {
    varkona::PttInterfaceDialog dlg(*rig_, ListSerialDevices(), this);
    if (dlg.exec() == QDialog::Accepted) {
        logic_->Commands().BandApply();
    }
}

void CMainFrame::ToggleSquelchBox() {
    if (Pactor()) {
        return;
    }
    if (squelchBox_ != nullptr && squelchBox_->isVisible()) {
        squelchBox_->close();
        return;
    }
    if (squelchBox_ == nullptr) {
        squelchBox_ = new SquelchBox(*logic_, this);
    }
    squelchBox_->Refresh();
    squelchBox_->show();
}

void CMainFrame::RefreshSquelchBox() {
    if (squelchBox_ != nullptr) {
        squelchBox_->Refresh();
    }
}

void CMainFrame::StartMixer(bool recording) {
    // Opened on the card the program uses.
    const std::string card =
        AlsaCardOfDevice(logic_->Sound().Device(), logic_->Sound().InputDeviceName());
    const auto command = ChooseMixerProgram(
        recording,
        [](std::string_view program) {
            return !QStandardPaths::findExecutable(
                        QString::fromUtf8(program.data(), static_cast<int>(program.size())))
                        .isEmpty();
        },
        card);
    if (!command) {
        ShowMessage(
            "No mixer program was found. Install pavucontrol (or alsamixer and a terminal) "
            "to set the sound levels.",
            "", MessageIcon::Exclamation);
        return;
    }
    auto started = std::make_shared<StartedProgram>(*command);
    if (!started->StartError().empty()) {
        ShowMessage(started->StartError(), "", MessageIcon::Exclamation);
        return;
    }
    // Watched until it ends (which also reaps it); a failing end, such as a
    // mixer that cannot reach the sound server and quits at once, is shown
    // without blocking the window.
    auto* watch = new QTimer(this);
    watch->setInterval(200);
    connect(watch, &QTimer::timeout, this, [this, watch, started] {
        if (started->Poll()) {
            return;
        }
        watch->stop();
        watch->deleteLater();
        if (const auto failure = started->Failure()) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Varkona"),
                                        tr("The mixer program failed."), QMessageBox::Close, this);
            box->setInformativeText(QString::fromStdString(*failure));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::NonModal);
            box->show();
        }
    });
    watch->start();
}

QMessageBox* CMainFrame::inputEndBox() const {
    return inputEndBox_.data();
}

void CMainFrame::InputEnded(std::string_view name) {
    if (inputEndBox_ != nullptr) {
        inputEndBox_->raise();
        return;
    }
    // Not modal: the window, the waterfall's history and the logbook stay usable.
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Varkona"),
        tr("The recording %1 has ended.")
            .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
        QMessageBox::NoButton, this);
    box->setInformativeText(tr("Everything in it has been decoded. Play it again from the start?"));
    QPushButton* again = box->addButton(tr("&Play again"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Close);
    box->setDefaultButton(again);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    connect(again, &QPushButton::clicked, this, [this] {
        if (!logic_->PlayInputAgain()) {
            ShowMessage("The recording could not be started again.", "", MessageIcon::Error);
        }
    });
    inputEndBox_ = box;
    box->show();
}

void CMainFrame::BandDialog() {
    MainSettings& s = logic_->Settings();
    varkona::BandDialog dlg(rig_->Bands(), s.bandIndex, s.fourband, this);
    if (dlg.exec() != QDialog::Accepted) {
        return;
    }
    rig_->Bands() = dlg.Table();
    s.bandIndex = dlg.BandIndex();
    if (!rig_->Bands().Save(logic_->Store())) {
        ShowMessage("The band table could not be written to the settings file.", "",
                    MessageIcon::Exclamation);
    }
    logic_->Commands().BandApply();
    logic_->Commands().StopSeek();
    logbook_->Qso().TouchQso();
}

void CMainFrame::SoundHistoryDialog() {
    varkona::SoundHistoryDialog dlg(*logic_, this);
    dlg.exec();
}

void CMainFrame::ScanPropertiesDialog() {
    varkona::ScanPropertiesDialog dlg(logic_->Settings(), this);
    RunDialog(dlg);  // OK stores the settings itself
}

void CMainFrame::WaterfallColoursDialog() {
    // Shipped palettes are offered first; the operator's own files anywhere.
    const auto shipped = ShippedDataDir();
    const QString folder =
        shipped ? QString::fromStdString((*shipped / "palettes").string()) : QString();
    PaletteDialog dlg(
        palette_.points(), folder,
        [this](const QString& text) {
            ShowMessage(text.toStdString(), "", MessageIcon::Exclamation);
        },
        this);
    // The shipped folder is read-only once installed: the operator's own
    // palettes go to the data folder.
    const std::filesystem::path own = logic_->ReceiveLogPath("palettes");
    std::error_code ec;
    std::filesystem::create_directories(own, ec);
    dlg.SetSaveFolder(QString::fromStdString(own.string()));
    connect(&dlg, &PaletteDialog::applied, this,
            [this](const WaterfallPalette::Points& points) { ApplyPalette(points); });
    RunDialog(dlg);
}

void CMainFrame::ApplyPalette(const WaterfallPalette::Points& points) {
    palette_.Build(points);
    for (int i = 0; i < WaterfallPalette::kPoints; ++i) {
        logic_->Store().WriteInt("Palette", "PAL" + std::to_string(i),
                                 points[static_cast<std::size_t>(i)]);
    }
    spectrum_->update();
}

void CMainFrame::AboutBox() {
    QMessageBox box(this);
    box.setWindowTitle(tr("About Varkona"));
    box.setText(QStringLiteral("Varkona Version ") + QString::fromLatin1(kProgramVersion));
    box.setInformativeText(
        tr("A terminal for keyboard-to-keyboard contacts in BPSK31, QPSK31, "
           "BPSK63, FSK31 and FSK63."));
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.exec();
}

}  // namespace varkona
