#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rig/CatProcess.h"
#include "rig/SerialPort.h"

namespace varkona {

// The main frame's rig settings (section "Port").
struct RigPortSettings {
    int number = 0;  // 0 none, 1..9 COM slot, 10 external CAT program
    bool rtsAsPtt = false;
    bool dtrAsPtt = false;
    int fourband = 0;  // 0 off, 1 four bands on RTS+DTR, 2 two bands on DTR with PTT on RTS
    int serialSpeed = 1200;
    bool useIcomCiv = false;
    int icomAddr = 4;
};

// Asks the operator a yes/no question (a warning box titled "Varkona").
class RigPrompt {
public:
    virtual ~RigPrompt() = default;
    virtual bool AskYesNo(const std::string& text) = 0;
};

// What the PTT interface dialog hands back on OK.
struct PttDialogResult {
    int portIndex = 0;  // the new "Number": 0 none, 1..9 a COM slot, 10 the CAT program
    bool useIcomCiv = false;
    std::string baudText;   // the baud list's text
    std::string modelText;  // the CI-V model list's (editable) text
    bool rtsAsPtt = false;
    bool dtrAsPtt = false;
};

// Rig control of the main frame: opens the rig port or starts the CAT
// program, keys the transmitter, puts band codes on the lines and tunes an
// Icom radio over CI-V.
class RigControl {
public:
    static constexpr int kPortNone = 0;
    static constexpr int kPortExternal = 10;

    RigControl(SerialPort& port, RigPrompt& prompt, CatProgram& cat);

    RigPortSettings& Settings() { return settings_; }
    const RigPortSettings& Settings() const { return settings_; }

    // Called with the new push-to-talk state at every SetPtt, before the
    // lines change (the link server's "CAT"/"Ptt" item hangs here).
    void SetPttListener(std::function<void(bool)> listener) { pttListener_ = std::move(listener); }

    // Ends a running CAT program, then opens COM slot "Number" (asking, with
    // the device and the reason, whether to try again while it fails; No sets
    // "Number" to 0), or starts the CAT
    // program when "Number" is 0 or 10.
    void OpenRigPort();
    // Closes the port when "Number" is not 0 (shutdown, PTT dialog).
    void ClosePort();

    // Keys (on) or unkeys the transmitter.
    void SetPtt(bool on);
    bool Ptt() const { return ptt_; }

    // Puts the band code (the band's position in the band list) on the lines
    // as "Fourband" says.
    void SetBandLines(int code);
    // Sends the band's spectrum start to an Icom radio when CI-V is on and a
    // COM port is chosen. Returns whether a frame was queued.
    bool SendBandFrequency(float spectrumStartKhz);
    // Both of the above: what band apply does on the rig side.
    void ApplyBand(int code, float spectrumStartKhz);

    // The PTT interface dialog's OK: stores the choices, re-opens the port
    // and unkeys. The caller then runs band apply.
    void ApplyPttDialog(const PttDialogResult& result);

    // For the main timer: true once after the open COM port was lost
    // (unplugged adapter). The frame ends a transmission then.
    bool TakePortLost();

    // For the main timer: forgets a CAT program that has ended.
    void WatchCatProgram() { cat_.IsRunning(); }

    // The retry question after a failed open: the device, the reason
    // (SerialOpenProblem) and "Try again?".
    static std::string OpenErrorText(const std::string& path, int err);

private:
    bool ComChosen() const { return settings_.number >= 1 && settings_.number <= 9; }

    SerialPort& port_;
    RigPrompt& prompt_;
    CatProgram& cat_;
    RigPortSettings settings_;
    std::function<void(bool)> pttListener_;
    bool ptt_ = false;
    bool lostReported_ = false;
};

}  // namespace varkona
