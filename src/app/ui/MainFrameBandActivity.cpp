// The "Band activity" panel in the main window: shown and hidden from the View menu (the dock's
// own toggle, remembered with the window's bar layout), fed by the frame while it is open.
#include <QAction>
#include <QTimer>

#include <ctime>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/RigPeripherals.h"
#include "app/StationFrequency.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/WindowOtherPrograms.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "modem/ModemEngine.h"
#include "rig/BandLink.h"

namespace varkona {

namespace {

constexpr int kRefreshMs = 300;

}  // namespace

void CMainFrame::BuildBandActivity() {
    bandPanel_ = new BandActivityPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, bandPanel_);
    bandPanel_->hide();
    bandPanel_->toggleViewAction()->setText(tr("&Band activity"));
    otherPrograms_->SetBandPanel(bandPanel_);

    BandActivity& band = logic_->Band();
    band.SetHeardSink([this](const HeardStation& h, bool isNew) {
        if (!isNew) {
            return;
        }
        if (!bandLink_) {
            bandLink_ = std::make_shared<BandLink>(rig_->Station().Link().Registry());
        }
        LinkHeardStation s;
        s.call = h.call;
        s.audioHz = h.frequency;
        s.dialKhz = logic_->Station().RfKhz(h.frequency);
        s.mode = std::string(BandModeName(h.mode));
        s.snrDb = h.snrDb;
        s.utc = std::time(nullptr);
        s.cq = h.cq;
        bandLink_->StationHeard(s, true);
    });
    // Open only while the panel is: closed, the decoder does not exist.
    connect(bandPanel_->toggleViewAction(), &QAction::toggled, this, [this](bool open) {
        // The window's end hides the panel after the frame has gone.
        if (!logic_) {
            return;
        }
        BandActivity& b = logic_->Band();
        if (open) {
            // Opened, it takes no more than its share of the window.
            QTimer::singleShot(0, this, [this] { CapBandPanel(); });
        }
        if (open && !b.IsOpen()) {
            if (!bandLink_) {
                bandLink_ = std::make_shared<BandLink>(rig_->Station().Link().Registry());
            }
            SetBandDial(b);
            b.Open(logic_->SampleRate());
        } else if (!open && b.IsOpen()) {
            b.Close();
        }
    });
    // A row's mode (and QPSK sense) comes with the click: a BPSK63 or inverted QPSK31 signal
    // decoded as anything else is garbage. Not while sending: that keeps its mode.
    connect(bandPanel_, &BandActivityPanel::ModeRequested, this,
            [this](ModemMode mode, bool inverted) {
                if (logic_->SoundState() == SoundState::Transmit) {
                    return;
                }
                ModemEngine& modem = logic_->Modem();
                if (modem.Mode() != mode) {
                    logic_->Commands().SelectMode(mode);
                }
                if (mode == ModemMode::Qpsk31 && modem.Inverted() != inverted) {
                    logic_->Commands().ToggleInverted();
                }
                UpdateCommandStates();
            });
    connect(bandPanel_, &BandActivityPanel::TuneRequested, this,
            [this](int channel, double hz) { logic_->TuneChannel(channel, hz); });
    connect(bandPanel_, &BandActivityPanel::ReplayRequested, this,
            [this](double hz) { logic_->TuneChannel(0, hz, true); });
    auto* refresh = new QTimer(bandPanel_);
    connect(refresh, &QTimer::timeout, this, [this] {
        BandActivity& b = logic_->Band();
        if (b.IsOpen() && bandPanel_->isVisible()) {
            SetBandDial(b);
            bandPanel_->Refresh(b);
        }
    });
    refresh->start(kRefreshMs);
}

void CMainFrame::SetBandDial(BandActivity& band) {
    const StationFrequency& station = logic_->Station();
    band.SetDialKhz(station.DialHz() / 1000.0, station.CurrentSideband() == Sideband::Lower);
}

std::vector<std::pair<double, std::string>> CMainFrame::CallLabels() const {
    const BandActivity& b = logic_->Band();
    return b.IsOpen() ? b.Labels() : std::vector<std::pair<double, std::string>>{};
}

}  // namespace varkona
