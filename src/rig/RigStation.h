#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "rig/CatProcess.h"
#include "rig/LinkRegistry.h"
#include "rig/LinkServer.h"
#include "rig/ProgramLink.h"
#include "rig/RigControl.h"
#include "rig/SerialPort.h"

namespace varkona {

// Everything of rig control and the program link that the main frame owns,
// in one object with the calls the frame makes at start-up, on its timer,
// at push-to-talk and band changes, and at shutdown.
//
// Start-up: set Rig().Settings() and the COM device paths, OpenRigPort(),
// CreateLinkServer(), and once the window is up Link().Refresh(kLinkGroupAll).
// Watch LinkFd() and call LinkStep() when it is readable. Timer: Tick().
// Shutdown: TerminateCatProgram(), DestroyLinkServer(), CloseRigPort().
class RigStation {
public:
    // prompt: asks whether to try again after a failed open; catProgram: the kamrig
    // executable (CatProcess::DefaultCatProgramPath() when empty); lines: the
    // driver of the port's RTS/DTR (a recording fake in tests).
    RigStation(RigPrompt& prompt, std::string catProgram = {},
               SerialLineDriver& lines = SystemSerialLineDriver());
    ~RigStation();
    RigStation(const RigStation&) = delete;
    RigStation& operator=(const RigStation&) = delete;

    RigControl& Rig() { return rig_; }
    SerialPort& Port() { return port_; }
    ProgramLink& Link() { return link_; }
    LinkRegistry& Registry() { return registry_; }
    CatProcess& Cat() { return cat_; }

    // The device path of COM slot 1..9.
    void SetComDevice(int slot, const std::string& path) { port_.SetDevicePath(slot, path); }

    void OpenRigPort() { rig_.OpenRigPort(); }
    // Push-to-talk: "CAT"/"Ptt" is published, then the lines change.
    void SetPtt(bool on) { rig_.SetPtt(on); }
    // Band apply, rig side: band lines and the CI-V frequency.
    void ApplyBand(int position, float spectrumStartKhz) {
        rig_.ApplyBand(position, spectrumStartKhz);
    }

    // Listens on socketPath (and on 127.0.0.1:tcpPort when tcpPort > 0).
    // False with LinkError() when the socket cannot be made; the items still
    // exist then, nobody can reach them.
    bool CreateLinkServer(const std::filesystem::path& socketPath, int tcpPort = 0);
    // Switches the link's TCP listener on 127.0.0.1:tcpPort on (1..65535) or
    // off (0). False with LinkError() when it cannot listen.
    bool SetLinkTcpPort(int tcpPort);
    int LinkFd() const { return server_ ? server_->Fd() : -1; }
    void LinkStep() {
        if (server_) {
            server_->Step();
        }
    }
    const std::string& LinkError() const { return linkError_; }

    // Main timer: forgets an ended CAT program. Returns true once when the
    // COM port was lost (the frame then ends a transmission).
    bool Tick();

    void TerminateCatProgram() { cat_.Terminate(); }
    void DestroyLinkServer() { server_.reset(); }
    void CloseRigPort() { rig_.ClosePort(); }

private:
    SerialPort port_;
    CatProcess cat_;
    RigControl rig_;
    LinkRegistry registry_;
    ProgramLink link_;
    std::unique_ptr<LinkServer> server_;
    std::string linkError_;
};

}  // namespace varkona
