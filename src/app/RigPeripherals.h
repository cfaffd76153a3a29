#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Bands.h"
#include "app/FramePeripherals.h"
#include "app/RigPeripheralsOptions.h"
#include "rig/RigControl.h"
#include "rig/RigStation.h"

namespace varkona {

// Who else may use the program link (section "Link").
struct LinkSettings {
    bool othersMayTransmit = false;  // OtherProgramsMayTransmit: a client's "CAT"/"Ptt" 1 is taken
    bool tcp = false;                // Tcp: also listen on 127.0.0.1
    int tcpPort = 7373;              // TcpPort
};

// The main frame's rig port, CAT program and link server: FramePeripherals
// over a RigStation, with the "Port" settings read from and written back to
// the frame's settings.
//
// The owner watches LinkFd() and calls LinkStep() when it is readable (a
// QSocketNotifier in the window, poll() in a headless loop).
class RigPeripherals final : public FramePeripherals {
public:
    using Options = RigPeripheralsOptions;

    RigPeripherals() : RigPeripherals(Options{}) {}
    explicit RigPeripherals(Options options);
    ~RigPeripherals() override;
    RigPeripherals(const RigPeripherals&) = delete;
    RigPeripherals& operator=(const RigPeripherals&) = delete;

    RigStation& Station() { return *station_; }
    void SetAskYesNo(std::function<bool(const std::string&)> fn) {
        options_.askYesNo = std::move(fn);
    }
    void SetPortLostHandler(std::function<void()> fn) { options_.portLost = std::move(fn); }

    int LinkFd() const { return station_->LinkFd(); }
    void LinkStep() { station_->LinkStep(); }
    const std::filesystem::path& SocketPath() const { return socketPath_; }

    // The device path of COM slot 1..9 as the settings hold it.
    std::string ComDevice(int slot) const;
    // Stores a slot's device path (used at the next open).
    void SetComDevice(int slot, const std::string& path);

    // Copies the frame's "Port" settings into the rig's (done by every step
    // that needs them; the dialog calls it before showing them).
    void PullSettings() { SettingsToRig(); }

    // The PTT interface dialog's OK: stores the choices, re-opens the port,
    // unkeys and puts the current band on the lines / the radio.
    void ApplyPttDialog(const PttDialogResult& result);
    // The dialog's "Settings": runs "kamrig Settings" (any running kamrig is
    // ended first). False when it could not be started.
    bool StartCatSettings() { return station_->Cat().Start(true); }
    // The operator's call, name and QTH changed (personal data): publishes them.
    void RefreshStation();
    // The mode or the band changed: publishes the QSO items and "CAT"/"Khz".
    void RefreshQso(ModemMode mode);
    // The contact being entered changed: publishes its fields (call, name, ...)
    // with the mode and the band.
    void RefreshQso(ModemMode mode, const QsoMirror& fields);

    // The log whose contacts, saved by another Varkona program, the link may
    // announce (ProgramLink::SetLogPath).
    void SetLogPath(const std::filesystem::path& log);
    // The contact being entered, as the link shows it: a client's poke of
    // "QSO"/"Name" or "QSO"/"Qth" puts the value into `qso` (which is
    // touched) and then runs `changed` so the log bar shows it. Null detaches.
    void AttachQso(CurrentQso* qso, std::function<void()> changed);
    // Publishes the attached contact's fields with the mode and the band.
    void PublishQso(ModemMode mode, int logPrecision);
    // The contact's "Command" item (qsoCommand: "Save" as it is saved).
    void PublishQsoCommand();
    // A logged contact opened for editing in the log browser.
    void PublishLoggedQso(const QsoMirrorTexts& qso);

    // The program link's settings; Apply stores them and takes them into use
    // at once (the TCP listener opens or closes). False with LinkError()
    // when the TCP port cannot be opened (the rest is applied).
    const LinkSettings& Link() const { return link_; }
    bool ApplyLinkSettings(const LinkSettings& link);
    const std::string& LinkError() const { return station_->LinkError(); }

    // The band table, loaded at start-up; the band dialog edits it.
    BandTable& Bands() { return bands_; }
    // Band apply: puts the current band's code on the port lines and its
    // frequency on the radio, and says what the window shows.
    std::optional<BandApplyResult> ApplyBand() override;
    // The current band's spectrum start, kHz.
    float BandStartKhz() const override;

    // FramePeripherals
    void BindSettings(MainSettings& settings, SettingsStore& store) override;
    void LoadBandTable() override;
    void OpenRigPort() override;
    void CreateLinkServer() override;
    void AdviseAll() override;
    void SetPtt(bool on) override;
    bool PttWatchdog(bool transmitting) override;
    void CheckCatProgram() override;
    void TerminateCatProgram() override { station_->TerminateCatProgram(); }
    void DestroyLinkServer() override { station_->DestroyLinkServer(); }
    void CloseRigPort() override { station_->CloseRigPort(); }

private:
    // Hands "Try again?" to options_.askYesNo.
    class Prompt final : public RigPrompt {
    public:
        explicit Prompt(RigPeripherals& owner) : owner_(owner) {}
        bool AskYesNo(const std::string& text) override;

    private:
        RigPeripherals& owner_;
    };
    void SettingsToRig();
    void RigToSettings();
    void PublishBandStarts();

    Options options_;
    Prompt prompt_{*this};
    std::unique_ptr<RigStation> station_;
    MainSettings* settings_ = nullptr;
    SettingsStore* store_ = nullptr;
    std::filesystem::path socketPath_;
    BandTable bands_;
    LinkSettings link_;
    QsoMirror qso_;  // the last published contact fields
    CurrentQso* currentQso_ = nullptr;
    std::function<void()> qsoChanged_;
    ModemMode mode_ = ModemMode::Bpsk31;
};

}  // namespace varkona
