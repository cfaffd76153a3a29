#include "app/ui/CMainFrame.h"
#include "app/ui/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <ctime>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/ReceivePaneHeader.h"
#include "app/RigPeripherals.h"
#include "app/StationFrequency.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/SoundProblemStrip.h"
#include "app/ui/TuningIndicatorBar.h"
#include "app/ui/WaterfallLevelControls.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "logbook/ui/LogbookWindows.h"
#include "modem/ModemEngine.h"
#include "spectrum/ui/CSpectrumView.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxPane.h"
#include "textwin/ui/CRxView.h"

namespace varkona {

// --- status bar ---

void CMainFrame::BuildStatusBar() {
    statusBar_ =
        new CVarkonaStatusBar([this] { return StatusBarInputs(); }, [this](int id) { Perform(id); },
                              [this] { logic_->SetImdHold(!logic_->ImdHold()); }, this);
    setStatusBar(statusBar_);
}

StatusInputs CMainFrame::StatusBarInputs() const {
    StatusInputs in = logic_->StatusBarInputs(std::time(nullptr));
    if (logbook_ != nullptr) {
        const CurrentQso& qso = logbook_->Qso();
        in.call = qso.call;
        in.name = qso.name;
        in.qsoUnsaved = qso.qsoUnsaved;
    }
    return in;
}

void CMainFrame::CursorMeasured(const CursorMeasurement& m) {
    if (tuningBar_ != nullptr && !logic_->History().Replaying()) {
        tuningBar_->SetSignalToNoise(m.signalToNoise);
    }
}

// --- FrameUi ---

QMessageBox* CMainFrame::errorBox() const {
    return errorBox_.data();
}

void CMainFrame::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon) {
    // The sound card message says which input failed and why (or, for a
    // recording, which file); the strip over the waterfall keeps it in sight.
    std::string detailed(text);
    auto* strip = findChild<SoundProblemStrip*>();
    if (logic_ != nullptr && text == kSoundCardErrorText) {
        detailed = DescribeCaptureFailure(detailed, logic_->Sound(), logic_->Sound().Device());
        text = detailed;
    }
    if (icon == MessageIcon::Error && strip != nullptr && logic_ != nullptr &&
        logic_->SoundState() == SoundState::Off) {
        strip->NoteProblem(Q(text));
    }
    // One message at a time: the first-start assistant first, then what went
    // wrong meanwhile (if it still holds once the assistant has set things up).
    if (icon == MessageIcon::Error && property("holdErrors").toBool()) {
        setProperty("deferredError", Q(text));
        return;
    }
    if (messageHook_) {
        messageHook_(std::string(text));
        return;
    }
    const QString title = caption.empty() ? QStringLiteral("Varkona") : Q(caption);
    QMessageBox::Icon qi = QMessageBox::Information;
    switch (icon) {
        case MessageIcon::Information:
            qi = QMessageBox::Information;
            break;
        case MessageIcon::Exclamation:
            qi = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qi = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qi = QMessageBox::Question;
            break;
    }
    if (icon == MessageIcon::Error) {
        // Errors from the sound card and the files never stop the program:
        // the link, the timer and the log bar go on while the box shows.
        if (errorBox_ != nullptr && errorBox_->text() == Q(text)) {
            errorBox_->raise();
            return;
        }
        auto* box = new QMessageBox(qi, title, Q(text), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        errorBox_ = box;
        box->show();
        return;
    }
    QMessageBox box(qi, title, Q(text), QMessageBox::Ok, isVisible() ? this : nullptr);
    box.exec();
}

bool CMainFrame::AskYesNo(std::string_view text, std::string_view caption) {
    const QString title = caption.empty() ? QStringLiteral("Varkona") : Q(caption);
    return QMessageBox::question(this, title, Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<std::string> CMainFrame::ChooseOpenFile(std::string_view title,
                                                      std::string_view filter,
                                                      std::string_view initial) {
    const QString path = QFileDialog::getOpenFileName(this, Q(title), Q(initial), Q(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

std::optional<std::string> CMainFrame::ChooseSaveFile(std::string_view title,
                                                      std::string_view filter,
                                                      std::string_view initial) {
    const QString path = QFileDialog::getSaveFileName(this, Q(title), Q(initial), Q(filter));
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

void CMainFrame::SetCaption(std::string_view caption) {
    setWindowTitle(Q(caption));
}

void CMainFrame::RestoreWindowState(bool minimized, bool maximized) {
    if (maximized) {
        showMaximized();
    } else if (minimized) {
        showMinimized();
    }
}

void CMainFrame::ModeSelected(ModemMode mode) {
    if (mode == ModemMode::Pactor && squelchBox_ != nullptr && squelchBox_->isVisible()) {
        squelchBox_->close();  // PACTOR has no squelch to set
    }
    scope_.Clear();
    SyncTuningBar();  // PACTOR switches the scope off
    if (spectrum_ != nullptr) {
        spectrum_->update();
    }
    UpdateStatusBar();
    if (logbook_ != nullptr) {
        logbook_->Qso().TouchQso();
    }
    rig_->RefreshQso(mode);
}

void CMainFrame::ClearReceiveViews() {
    rx_[0]->ClearView();
    rx_[1]->ClearView();
}

void CMainFrame::SpectrumLine(const float* levels, int count) {
    spectrum_->AddLine(levels, count);
    if (levelControls_ != nullptr && levels != nullptr) {
        levelControls_->Refresh();  // the automatic level moves with the floor
    }
}

void CMainFrame::ResetWaterfall() {
    if (spectrum_ != nullptr) {
        spectrum_->ResetWaterfall();
    }
}

void CMainFrame::OptionsChanged() {
    RefreshSquelchBox();
}

void CMainFrame::TransmitStyleChanged(bool underline) {
    kbd_->SetUnderlineStyle(underline);
}

void CMainFrame::TransmitMarkChanged(bool mark) {
    kbd_->SetMarkWaiting(mark);
}

void CMainFrame::TransmitSideChanged(bool all) {
    if (all) {
        ApplyColours();
    } else {
        ApplyTextColours(false);
        ApplyBackgrounds();
    }
}

void CMainFrame::SwapReceiveViews() {
    // Each channel's text moves with it to the other view.
    rx_[0]->SwapText(*rx_[1]);
    RefreshPaneHeaders();
}

void CMainFrame::ClearTransmitBuffer() {
    kbd_->ClearBuffer();
}

void CMainFrame::BandApplied(const std::vector<std::string>& names, int position) {
    if (logbook_ != nullptr) {
        logbook_->SetBands(names, position);
    }
}

void CMainFrame::BandChanged() {
    logbook_->Qso().TouchQso();
}

void CMainFrame::ChannelFrequenciesChanged() {
    spectrum_->update();
    RefreshPaneHeaders();
}

void CMainFrame::InvalidateWaterfall() {
    spectrum_->update();
}

void CMainFrame::DrawTransmitSeparator() {
    spectrum_->update();  // the next line the frame hands over is the separator
}

bool CMainFrame::ViewHasFocus(int /*view*/) const {
    // Nothing is held back for a focused pane: it keeps printing and leaves
    // the operator's selection and place alone (CRxView).
    return false;
}

void CMainFrame::AppendToView(int view, std::uint8_t code) {
    rx_[view & 1]->AppendChar(code);
}

void CMainFrame::AppendSentToView(int view, std::uint8_t code) {
    rx_[view & 1]->AppendChar(code, RxOrigin::Sent);
}

void CMainFrame::BreakViewLine(int view) {
    rx_[view & 1]->BreakLine();
}

void CMainFrame::RefreshPaneHeaders() {
    if (rxPane_[0] == nullptr) {
        return;
    }
    const ModemEngine& m = logic_->Modem();
    for (int view = 0; view < 2; ++view) {
        // Swapped cursors put channel B's text in the first view.
        const int channel = (view == 0) == !m.CursorsSwapped() ? 0 : 1;
        ReceivePaneState st;
        st.channel = channel;
        st.audioHz = m.Channel(channel).channelFrequency;
        const StationFrequency& station = logic_->Station();
        st.freqMode = !station.ShowsRf()                             ? FrequencyMode::Tone
                      : station.CurrentSideband() == Sideband::Lower ? FrequencyMode::LowerSideband
                                                                     : FrequencyMode::UpperSideband;
        st.bandStartKhz = station.DialHz() / 1000.0;
        st.mode = m.Mode();
        st.inverted = m.Inverted();
        st.weakReceiver = m.PskReceiver() == PskReceiverKind::Weak;
        st.transmitting = m.Dual() && channel == m.TransmitChannel();
        rxPane_[view]->SetHeaderText(QString::fromStdString(ReceivePaneHeaderText(st)));
    }
}

void CMainFrame::ServicePendingEvents() {
    // Timer ticks and repaints run between replay chunks; capture and commands wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
}

// --- SpectrumHost ---

SoundState CMainFrame::SoundState() const {
    return logic_->SoundState();
}
bool CMainFrame::ImdMeasurement() const {
    return logic_->Modem().ImdActive();
}
bool CMainFrame::CursorsSwapped() const {
    return logic_->Modem().CursorsSwapped();
}
bool CMainFrame::TransmitSwapped() const {
    return logic_->Modem().TransmitSwapped();
}
bool CMainFrame::DualChannel() const {
    return logic_->Modem().Dual();
}
bool CMainFrame::TxLocked() const {
    return logic_->Modem().TxLocked();
}
bool CMainFrame::Pactor() const {
    return logic_->Modem().Mode() == ModemMode::Pactor;
}
bool CMainFrame::Bpsk63() const {
    return logic_->Modem().Mode() == ModemMode::Bpsk63;
}
bool CMainFrame::SnapOn() const {
    return logic_->Settings().snap;
}
int CMainFrame::SampleRate() const {
    return logic_->SampleRate();
}
FrequencyMode CMainFrame::FreqMode() const {
    return logic_->Modem().Settings().frequencyMode;
}
PhaseScope* CMainFrame::WaterfallScope() {
    const MainSettings& s = logic_->Settings();
    return s.phaseScope && !s.oldPhaseScope && CurrentMode() != ModemMode::Pactor ? &scope_
                                                                                  : nullptr;
}
int CMainFrame::PhaseScopeSize() const {
    return logic_->Settings().phaseScopeSize;
}
ModemMode CMainFrame::CurrentMode() const {
    return logic_->Modem().Mode();
}

void CMainFrame::ScopeValue(int channel, std::int32_t value, std::int32_t magnitude) {
    // Only the transmitting channel, and never what a history replay decodes.
    if (channel != logic_->Modem().TransmitChannel() || logic_->History().Replaying()) {
        return;
    }
    if (tuningBar_ != nullptr) {
        tuningBar_->AddPoint(value, magnitude);
        return;
    }
    scope_.Add(value, magnitude);
}

double CMainFrame::BandStartKHz() const {
    return logic_->Station().DialHz() / 1000.0;
}
double CMainFrame::ChannelFrequency(int channel) const {
    return logic_->Modem().Channel(channel).channelFrequency;
}
double CMainFrame::TransmitFrequency() const {
    return logic_->Modem().GetModulator().Frequency();
}
bool CMainFrame::Seeking() const {
    return logic_->Commands().Seeking();
}

void CMainFrame::SetChannelFrequency(int channel, double hz, TuneTarget target, bool replay) {
    logic_->Modem().SetChannelFrequency(channel, static_cast<float>(hz), target, replay);
    UpdateStatusBar();
}

void CMainFrame::SyncTuningBar() {
    if (tuningBar_ != nullptr) {
        tuningBar_->setVisible(logic_->Settings().phaseScope && CurrentMode() != ModemMode::Pactor);
    }
}

void CMainFrame::StopSeekAndScan() {
    logic_->Commands().StopScan();
}

bool CMainFrame::Scanning() const {
    return logic_->Commands().Scanning();
}

void CMainFrame::NoteFrequency(int hz, bool fromDrag) {
    logic_->Commands().NoteFrequency(hz, fromDrag);
}

BookmarkTable* CMainFrame::ShownBookmarks() {
    return logic_->Settings().showBookMarks ? &logic_->Commands().Bookmarks() : nullptr;
}

void CMainFrame::TuneToBookmark(int slot, int channel, bool replay) {
    logic_->Commands().TuneToBookmark(slot, channel, replay);
}

void CMainFrame::EditBookmark(int slot, int hz) {
    logic_->Commands().EditBookmark(slot, hz);
}

void CMainFrame::UnlockTx() {
    if (TxLocked()) {
        logic_->Commands().ToggleTxLock();
    }
}

void CMainFrame::SwitchDualOn() {
    if (!DualChannel()) {
        logic_->Commands().ToggleDual();
    }
}

const double* CMainFrame::Markers(int& count) const {
    count = static_cast<int>(logic_->Markers().size());
    return logic_->Markers().data();
}

void CMainFrame::SpectrumHeightChanged(int height) {
    logic_->Settings().spectrumHeight = height;
}

// --- TransmitTextSource ---

std::optional<std::uint8_t> CMainFrame::NextCharacter() {
    return kbd_->NextChar();
}

void CMainFrame::Clear() {
    kbd_->ClearBuffer();
}

void CMainFrame::PrepareTransmission() {
    kbd_->PrepareTransmission();
}

}  // namespace varkona
