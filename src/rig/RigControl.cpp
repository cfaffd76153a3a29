/*
 * Applies the rig settings to a serial port or to an external CAT program. The port number steers
 * it: 1 to 9 opens a COM slot, other numbers start the CAT program, and with 0 the line changes
 * are skipped. Push-to-talk and band codes share RTS and DTR, and the fourband mode decides which
 * of them drives each line.
 */
#include "rig/RigControl.h"

#include "rig/CivFrame.h"
#include "rig/SerialDevices.h"

namespace varkona {

RigControl::RigControl(SerialPort& port, RigPrompt& prompt, CatProgram& cat)
    : port_(port), prompt_(prompt), cat_(cat) {}

std::string RigControl::OpenErrorText(const std::string& path, int err) {
    return SerialOpenProblem(path, err) + ".\r\nTry again?";
}

void RigControl::OpenRigPort() {
    cat_.Terminate();
    // A newly opened port must be able to report a loss of its own.
    lostReported_ = false;
    if (ComChosen()) {
        while (port_.Open(settings_.number, settings_.serialSpeed, 8, SerialPort::kParityNone,
                          SerialPort::kStopOne, 0, 0, false) != SerialPort::kOpenOk) {
            if (!prompt_.AskYesNo(
                    OpenErrorText(port_.DevicePath(settings_.number), port_.LastOpenError()))) {
                settings_.number = kPortNone;
                return;
            }
        }
        return;
    }
    cat_.Start(false);
}

void RigControl::ClosePort() {
    if (settings_.number != kPortNone) {
        port_.Close();
    }
}

void RigControl::SetPtt(bool on) {
    ptt_ = on;
    if (pttListener_) {
        pttListener_(on);
    }
    if (settings_.number == kPortNone) {
        return;
    }
    // Mode 1 gives both lines to the band code, so push-to-talk reaches only the listener there.
    // In mode 0 a line that does not key is held high.
    if (settings_.fourband == 0) {
        port_.SetRts(settings_.rtsAsPtt ? on : true);
        port_.SetDtr(settings_.dtrAsPtt ? on : true);
    } else if (settings_.fourband == 2) {
        port_.SetRts(on);
    }
}

void RigControl::SetBandLines(int code) {
    if (settings_.number == kPortNone) {
        return;
    }
    if (settings_.fourband == 1) {
        // Code 2 raises RTS and lowers DTR; code 3 raises both.
        port_.SetRts((code & 2) != 0);
        port_.SetDtr((code & 1) != 0);
    } else if (settings_.fourband == 2) {
        port_.SetDtr((code & 1) != 0);
    }
}

bool RigControl::SendBandFrequency(float spectrumStartKhz) {
    if (!settings_.useIcomCiv || !ComChosen()) {
        return false;
    }
    const std::uint64_t hz = CivHertzFromKhz(spectrumStartKhz);
    if (hz == 0) {
        return false;
    }
    const auto frame =
        BuildCivFrequencyFrame(static_cast<std::uint8_t>(settings_.icomAddr & 0xFF), hz);
    return port_.Write(frame.data(), frame.size()) == 1;
}

void RigControl::ApplyBand(int code, float spectrumStartKhz) {
    SetBandLines(code);
    SendBandFrequency(spectrumStartKhz);
}

void RigControl::ApplyPttDialog(const PttDialogResult& result) {
    // Close under the old number, before the new one overwrites it.
    if (settings_.number != kPortNone) {
        port_.Close();
    }
    settings_.number = result.portIndex;
    settings_.useIcomCiv = result.useIcomCiv;
    settings_.serialSpeed = ParseBaudText(result.baudText);
    settings_.icomAddr = ParseCivAddress(result.modelText, settings_.icomAddr);
    settings_.rtsAsPtt = result.rtsAsPtt;
    settings_.dtrAsPtt = result.dtrAsPtt;
    OpenRigPort();
    // Opening leaves both lines low; this moves them to the idle levels of the new settings and
    // tells the listener.
    SetPtt(false);
}

bool RigControl::TakePortLost() {
    if (lostReported_ || !ComChosen() || !port_.Lost()) {
        return false;
    }
    lostReported_ = true;
    return true;
}

}  // namespace varkona
