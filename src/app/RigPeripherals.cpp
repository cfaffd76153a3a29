/*
 * Connects the frame's settings and the contact being entered with a RigStation, which does the
 * port, CAT and link work. Port settings are copied to the station's rig before a step that uses
 * them, and choices the step may change are read back after it. Contact, station and band values
 * are pushed to the link, and the last QSO mirror is kept so that it can be sent again with
 * another mode or band. BindSettings() belongs before the other steps: until then they skip the
 * settings or fall back on defaults.
 */
#include "app/RigPeripherals.h"

#include "logbook/LogDate.h"

#include <cstdlib>

#include "app/MainSettings.h"
#include "base/AppPaths.h"
#include "rig/LinkServer.h"
#include "rig/SerialDevices.h"

namespace varkona {

RigPeripherals::RigPeripherals(Options options) : options_(std::move(options)) {
    // The station is given `prompt_`, which in turn reads `options_`. Both are declared before
    // `station_`, so they are built before it and destroyed after it; keep that order.
    station_ = std::make_unique<RigStation>(
        prompt_, options_.catProgram,
        options_.lines != nullptr ? *options_.lines : SystemSerialLineDriver());
    // Until the settings are bound, every slot has its default device.
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        station_->SetComDevice(slot, DefaultComDevice(slot));
    }
}

RigPeripherals::~RigPeripherals() = default;

// The callback is looked up at the moment of asking, so one set later through SetAskYesNo() is
// used. Without a callback the answer is "No".
bool RigPeripherals::Prompt::AskYesNo(const std::string& text) {
    return owner_.options_.askYesNo ? owner_.options_.askYesNo(text) : false;
}

// Both objects are kept by pointer and read again by later calls, so they must outlive their use
// here. The TCP choice is only remembered at this point; CreateLinkServer() acts on it.
void RigPeripherals::BindSettings(MainSettings& settings, SettingsStore& store) {
    settings_ = &settings;
    store_ = &store;
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        station_->SetComDevice(
            slot, store.ReadString("Port", ComDeviceKey(slot), DefaultComDevice(slot)));
    }
    mode_ = ModeFromNumber(settings.mode);
    link_.othersMayTransmit = store.ReadInt("Link", "OtherProgramsMayTransmit", 0) != 0;
    link_.tcp = store.ReadInt("Link", "Tcp", 0) != 0;
    link_.tcpPort = store.ReadInt("Link", "TcpPort", link_.tcpPort);
    station_->Link().SetLinkMayTransmit(link_.othersMayTransmit);
}

bool RigPeripherals::ApplyLinkSettings(const LinkSettings& link) {
    link_ = link;
    if (store_ != nullptr) {
        SettingsStore::Batch batch(*store_);
        store_->WriteInt("Link", "OtherProgramsMayTransmit", link.othersMayTransmit ? 1 : 0);
        store_->WriteInt("Link", "Tcp", link.tcp ? 1 : 0);
        store_->WriteInt("Link", "TcpPort", link.tcpPort);
        batch.Finish();
    }
    station_->Link().SetLinkMayTransmit(link.othersMayTransmit);
    // Port 0 stands for no TCP listening. The settings are stored before the port is tried, so
    // they remain stored when opening it fails.
    return station_->SetLinkTcpPort(link.tcp ? link.tcpPort : 0);
}

void RigPeripherals::LoadBandTable() {
    if (store_ != nullptr) {
        bands_.Load(*store_);
    }
    PublishBandStarts();
}

void RigPeripherals::PublishBandStarts() {
    std::vector<float> starts;
    for (int i = 0; i < BandTable::kBandCount; ++i) {
        starts.push_back(bands_.At(i).spectrumStart);
    }
    station_->Link().SetBandStarts(std::move(starts));
}

std::string RigPeripherals::ComDevice(int slot) const {
    return station_->Port().DevicePath(slot);
}

void RigPeripherals::SetComDevice(int slot, const std::string& path) {
    // Slots outside 1 to kMaxPort are ignored, which also keeps keys for them out of the settings
    // file.
    if (slot < 1 || slot > SerialPort::kMaxPort) {
        return;
    }
    station_->SetComDevice(slot, path);
    if (store_ != nullptr) {
        store_->WriteString("Port", ComDeviceKey(slot), path);
    }
}

void RigPeripherals::SettingsToRig() {
    if (settings_ == nullptr) {
        return;
    }
    const MainSettings& s = *settings_;
    RigPortSettings& r = station_->Rig().Settings();
    r.number = s.portNumber;
    r.rtsAsPtt = s.rtsAsPtt;
    r.dtrAsPtt = s.dtrAsPtt;
    r.fourband = s.fourband;
    r.serialSpeed = s.serialSpeed;
    r.useIcomCiv = s.useIcomCiv;
    r.icomAddr = s.icomAddr;
}

void RigPeripherals::RigToSettings() {
    if (settings_ == nullptr) {
        return;
    }
    MainSettings& s = *settings_;
    const RigPortSettings& r = station_->Rig().Settings();
    s.portNumber = r.number;
    s.rtsAsPtt = r.rtsAsPtt;
    s.dtrAsPtt = r.dtrAsPtt;
    s.serialSpeed = r.serialSpeed;
    s.useIcomCiv = r.useIcomCiv;
    s.icomAddr = r.icomAddr;
}

void RigPeripherals::OpenRigPort() {
    SettingsToRig();
    station_->OpenRigPort();
    // "No" to "Try again?" leaves the program without a port.
    RigToSettings();
}

void RigPeripherals::CreateLinkServer() {
    socketPath_ = options_.socketPath;
    // An explicit path in the options wins, then a non-empty environment variable, then the
    // runtime folder.
    if (socketPath_.empty()) {
        if (const char* env = std::getenv(kLinkSocketEnv); env != nullptr && *env != '\0') {
            socketPath_ = env;
        } else if (const auto dir = RuntimeDir()) {
            socketPath_ = *dir / kLinkSocketName;
        }
    }
    if (socketPath_.empty()) {
        if (options_.linkFailed) {
            options_.linkFailed("no runtime folder for the link socket");
        }
        return;
    }
    const int tcpPort = link_.tcp ? link_.tcpPort : 0;
    // A failure is passed to the callback and does not stop the caller.
    if (!station_->CreateLinkServer(socketPath_, tcpPort) && options_.linkFailed) {
        options_.linkFailed(station_->LinkError());
    }
}

void RigPeripherals::RefreshStation() {
    if (settings_ != nullptr) {
        station_->Link().SetStation(settings_->call.Get(), settings_->name.Get(),
                                    settings_->qth.Get());
    }
    station_->Link().Refresh(kLinkGroupStation);
}

float RigPeripherals::BandStartKhz() const {
    return settings_ != nullptr ? bands_.At(settings_->bandIndex).spectrumStart : 0.0f;
}

// Hands over `qso_` itself, so in the overload `fields` and `qso_` are the same object. Nothing
// there may clear `qso_` before `fields` has been read.
void RigPeripherals::RefreshQso(ModemMode mode) {
    RefreshQso(mode, qso_);
}

void RigPeripherals::RefreshQso(ModemMode mode, const QsoMirror& fields) {
    mode_ = mode;
    qso_ = fields;
    // Mode and band start are filled in after the copy, so whatever the caller left in those two
    // fields is overwritten.
    qso_.mode = mode;
    qso_.bandStartKhz = BandStartKhz();
    station_->Link().RefreshQsoMirror(qso_);
}

void RigPeripherals::AttachQso(CurrentQso* qso, std::function<void()> changed) {
    currentQso_ = qso;
    qsoChanged_ = std::move(changed);
    if (qso == nullptr) {
        station_->Link().SetNameQthPoked(nullptr);
        return;
    }
    // The handler reads `currentQso_` when a poke arrives and holds no contact of its own. The
    // contact must stay alive until another one is attached or null detaches it.
    station_->Link().SetNameQthPoked([this](const std::string& name, const std::string& qth) {
        if (currentQso_ == nullptr) {
            return;
        }
        currentQso_->name = name;
        currentQso_->qth = qth;
        currentQso_->TouchQso();
        if (qsoChanged_) {
            qsoChanged_();
        }
    });
}

void RigPeripherals::PublishQso(ModemMode mode, int logPrecision) {
    if (currentQso_ == nullptr) {
        return;
    }
    const CurrentQso& c = *currentQso_;
    QsoMirror q;
    q.call = c.call;
    q.name = c.name;
    q.qth = c.qth;
    q.rstSnt = c.rstSent;
    q.rstRcv = c.rstReceived;
    q.notes = c.notes;
    q.unsaved = c.qsoUnsaved;
    // A time of 0 means that none is set, and the mirror then keeps its default.
    if (c.qsoTime > 0) {
        // The contact's time is a day count from 30 December 1899; the link
        // formats seconds since 1970.
        constexpr std::int64_t kUnixEpochDays = 25569;
        // The 64-bit day constant matters: 25569 * 86400 is 2209161600, more than a 32-bit int can
        // hold. A contact time of 25570.5 days becomes 129600 seconds.
        q.qsoTime =
            static_cast<std::time_t>(logdate::ToSeconds(c.qsoTime) - kUnixEpochDays * 86400);
    }
    q.logPrecision = logPrecision;
    RefreshQso(mode, q);
}

void RigPeripherals::PublishQsoCommand() {
    if (currentQso_ != nullptr) {
        station_->Link().SendCommand(currentQso_->qsoCommand);
    }
}

void RigPeripherals::SetLogPath(const std::filesystem::path& log) {
    station_->Link().SetLogPath(log);
}

void RigPeripherals::PublishLoggedQso(const QsoMirrorTexts& qso) {
    station_->Link().PublishLoggedQso(qso);
}

// The station and QSO values are brought up to date first, so that the refresh of all groups at
// the end announces current ones. The mode is the last one given to RefreshQso() or read by
// BindSettings().
void RigPeripherals::AdviseAll() {
    if (settings_ != nullptr) {
        station_->Link().SetStation(settings_->call.Get(), settings_->name.Get(),
                                    settings_->qth.Get());
    }
    RefreshQso(mode_);
    station_->Link().Refresh(kLinkGroupAll);
}

void RigPeripherals::SetPtt(bool on) {
    station_->SetPtt(on);
}

// Does nothing during a transmission. Otherwise it releases a PTT that is still keyed, and returns
// true if either the rig or the link's own watchdog had something to do.
bool RigPeripherals::PttWatchdog(bool transmitting) {
    if (transmitting) {
        return false;
    }
    bool unkeyed = false;
    if (station_->Rig().Ptt()) {
        station_->SetPtt(false);
        unkeyed = true;
    }
    // The link's watchdog stands first because || would skip it once `unkeyed` is true.
    return station_->Link().PttWatchdog() || unkeyed;
}

void RigPeripherals::CheckCatProgram() {
    if (station_->Tick() && options_.portLost) {
        options_.portLost();
    }
}

std::optional<BandApplyResult> RigPeripherals::ApplyBand() {
    if (settings_ == nullptr) {
        // Without settings the result is worked out for band 0 and nothing is sent to the station.
        return ComputeBandApply(bands_, 0, 0);
    }
    PublishBandStarts();  // the band dialog may have changed them
    const BandApplyResult band =
        ComputeBandApply(bands_, settings_->fourband, settings_->bandIndex);
    station_->ApplyBand(band.position, band.spectrumStart);
    return band;
}

void RigPeripherals::ApplyPttDialog(const PttDialogResult& result) {
    // The rig's copy is refreshed first, so the dialog's choices are applied on top of the current
    // settings. The result is stored before the band is applied, because ApplyBand() works from
    // the frame's settings.
    SettingsToRig();
    station_->Rig().ApplyPttDialog(result);
    RigToSettings();
    ApplyBand();
    RefreshQso(mode_);
}

}  // namespace varkona
