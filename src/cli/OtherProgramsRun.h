#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/CliOptions.h"
#include "otherprograms/OtherProgramsSession.h"
#include "otherprograms/net/UdpLink.h"

namespace varkona::cli {

// "--wsjtx-udp HOST:PORT": the WSJT-X UDP messages of a run go to that address.
inline constexpr OptionSpec kWsjtxUdpSpec{"wsjtx-udp", true};
inline constexpr const char* kWsjtxUdpHelp =
    "  --wsjtx-udp HOST:PORT\n"
    "                  send WSJT-X UDP messages (heartbeat, status, a decode per\n"
    "                  station, logged contacts, close) to HOST:PORT (port 2237\n"
    "                  when left out), e.g. 127.0.0.1:2237\n";

// The wall clock, Unix milliseconds (UTC).
std::int64_t UnixMillisNow();

// The other programs a command-line run talks to: a session and its sockets.
class CliOtherPrograms {
public:
    // From --wsjtx-udp, over `base` (the operator's settings for `log add`,
    // else everything off). Nothing when neither asks for anything; an
    // error message when the address is not one.
    static std::optional<std::unique_ptr<CliOtherPrograms>> Make(const ParsedOptions& options,
                                                                 const OtherProgramsSettings& base,
                                                                 std::string& error);

    OtherProgramsSession& Session() { return session_; }
    // Sends the first heartbeat and `status`.
    void Start(const StationStatus& status);
    // Answers what came in and sends the heartbeat when due; call now and then.
    void Pump();
    // Sends Close, after giving a server that just heard of us a moment to answer.
    void Finish();

    explicit CliOtherPrograms(const OtherProgramsSettings& settings);

private:
    UdpLink link_;
    OtherProgramsSession session_;
};

}  // namespace varkona::cli
