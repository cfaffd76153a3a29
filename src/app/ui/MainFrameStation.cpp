// The main window's side of the station frequency: the status bar's station
// label, the panes and panels that show RF frequencies, and the rig dialog.
#include <QLabel>

#include <iterator>

#include "app/MainFrameLogic.h"
#include "app/RigPeripherals.h"
#include "app/SpotSession.h"
#include "app/StationFrequency.h"
#include "app/StationReports.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/RigDialog.h"
#include "banddecoder/BandActivity.h"
#include "rig/LinkRegistry.h"
#include "rig/ProgramLink.h"

namespace {

// The link items that carry the station's frequencies and reports (topic
// "CAT"): the dial, the transmitting channel's RF frequency, the radio's
// state, the spotting and broker state.
constexpr const char* kStationItems[] = {"DialKhz", "RfKhz", "Rig", "Spotting", "Broker"};

}  // namespace

namespace varkona {

void CMainFrame::BuildStationStatus() {
    stationStatus_ = new QLabel(this);
    stationStatus_->setObjectName("stationStatus");
    stationStatus_->setToolTip(tr("The RF frequency of the transmitting channel and the radio"));
    statusBar_->addPermanentWidget(stationStatus_);
    LinkRegistry& link = rig_->Station().Registry();
    for (const char* item : kStationItems) {
        link.AddItem("CAT", item, 0);
        link.SetReadOnly("CAT", item);
    }
    RefreshStationStatus();
}

void CMainFrame::RefreshStationStatus() {
    if (stationStatus_ == nullptr) {
        return;
    }
    const StationFrequency& station = logic_->Station();
    std::string line = station.StatusLine(logic_->ChannelFrequency(logic_->TransmitChannel()));
    const std::string reports = logic_->Reports().StatusText();
    if (!reports.empty()) {
        line += (line.empty() ? "" : " \u00b7 ") + reports;
    }
    const QString text = QString::fromStdString(line);
    if (stationStatus_->text() != text) {
        stationStatus_->setText(text);
    }
    // The same on the link; an item whose value is unchanged is not advised.
    LinkRegistry& link = rig_->Station().Registry();
    const double dial = station.DialHz();
    const auto rf = station.RfHz(logic_->ChannelFrequency(logic_->TransmitChannel()));
    const std::string values[] = {
        dial > 0.0 ? ProgramLink::FixedText(dial / 1000.0, 3) : std::string(),
        rf ? ProgramLink::FixedText(*rf / 1000.0, 3) : std::string(),
        station.RigConfig() ? (station.RigConnected() ? station.StatusText() : "no rig") : "",
        logic_->Reports().SpottingText(),
        logic_->Reports().BrokerText(),
    };
    for (std::size_t i = 0; i < std::size(kStationItems); ++i) {
        const std::string* now = link.Source("CAT", kStationItems[i]);
        if (now == nullptr || *now != values[i]) {
            link.SetSource("CAT", kStationItems[i], values[i]);
            link.RefreshItem("CAT", kStationItems[i], false);
        }
    }
    if (!station.RigError().empty() && !station.RigConnected()) {
        stationStatus_->setToolTip(QString::fromStdString(station.RigError()));
    }
}

void CMainFrame::StationFrequencyChanged() {
    RefreshPaneHeaders();
    RefreshStationStatus();
    BandActivity& band = logic_->Band();
    if (band.IsOpen()) {
        SetBandDial(band);
    }
}

void CMainFrame::RigAndReportingDialog() {
    RigDialog dlg(HamlibDial::Models(), logic_->RigSettings(), logic_->Reporting(), this);
    if (dlg.exec() == QDialog::Accepted) {
        logic_->ApplyRigSettings(dlg.Rig());
        logic_->ApplyReportSettings();
    }
}

}  // namespace varkona
