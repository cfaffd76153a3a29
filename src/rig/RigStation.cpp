/*
 * Ties the serial port, CAT program, rig control and program link into one object and adds an
 * optional link server over the same registry. Push-to-talk passes from rig control through a
 * listener to the link.
 */
#include "rig/RigStation.h"

namespace varkona {

RigStation::RigStation(RigPrompt& prompt, std::string catProgram, SerialLineDriver& lines)
    : port_(lines),
      cat_(catProgram.empty() ? CatProcess::DefaultCatProgramPath() : std::move(catProgram)),
      rig_(port_, prompt, cat_),
      link_(registry_) {
    rig_.SetPttListener([this](bool on) { link_.SetPtt(on); });
}

RigStation::~RigStation() {
    cat_.Terminate();
    server_.reset();
    rig_.ClosePort();
}

bool RigStation::CreateLinkServer(const std::filesystem::path& socketPath, int tcpPort) {
    server_ = std::make_unique<LinkServer>(registry_);
    linkError_.clear();
    bool ok = server_->ListenUnix(socketPath);
    if (!ok) {
        linkError_ = server_->LastError();
    }
    // The server stays in place when a listener fails, so SetLinkTcpPort can try TCP again later.
    if (tcpPort > 0 && tcpPort < 65536 &&
        !server_->ListenTcp(static_cast<std::uint16_t>(tcpPort))) {
        linkError_ = server_->LastError();
        ok = false;
    }
    return ok;
}

bool RigStation::SetLinkTcpPort(int tcpPort) {
    if (!server_) {
        return tcpPort == 0;
    }
    server_->StopTcp();
    // TCP is already off here, so 0 succeeds while 70000 fails.
    if (tcpPort <= 0 || tcpPort > 65535) {
        return tcpPort == 0;
    }
    if (!server_->ListenTcp(static_cast<std::uint16_t>(tcpPort))) {
        linkError_ = server_->LastError();
        return false;
    }
    return true;
}

bool RigStation::Tick() {
    rig_.WatchCatProgram();
    return rig_.TakePortLost();
}

}  // namespace varkona
