/*
 * Keeps a session with other programs going for the length of a command-line run. Make lays the
 * option over the base settings and builds an object only if something is enabled; the caller then
 * uses Start once, Pump repeatedly and Finish at the end.
 */
#include "cli/OtherProgramsRun.h"

#include <poll.h>

#include <chrono>
#include <cstdio>

#include "app/MainFrameLogic.h"

namespace varkona::cli {

std::int64_t UnixMillisNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

CliOtherPrograms::CliOtherPrograms(const OtherProgramsSettings& settings)
    : link_(settings), session_(settings, link_, nullptr, kProgramVersion) {
    // A link problem is only printed; construction still succeeds and the run goes on.
    if (!link_.Problem().empty()) {
        std::fprintf(stderr, "varkona-cli: other programs: %s\n", link_.Problem().c_str());
    }
}

// There are three results to tell apart: nullopt with `error` set for a bad address, a null
// pointer when nothing is enabled, and otherwise a working object.
std::optional<std::unique_ptr<CliOtherPrograms>> CliOtherPrograms::Make(
    const ParsedOptions& options, const OtherProgramsSettings& base, std::string& error) {
    OtherProgramsSettings settings = base;
    if (const std::string* target = options.Value(kWsjtxUdpSpec.name)) {
        std::string why;
        const auto parsed = ParseUdpTarget(*target, kWsjtxDefaultPort, &why);
        if (!parsed) {
            error = "--wsjtx-udp: " + why;
            return std::nullopt;
        }
        settings.wsjtxEnabled = true;
        settings.wsjtx = *parsed;
        settings.multicastGroup.clear();
    }
    if (!settings.AnyEnabled()) {
        return std::unique_ptr<CliOtherPrograms>();
    }
    return std::make_unique<CliOtherPrograms>(settings);
}

void CliOtherPrograms::Start(const StationStatus& status) {
    session_.SetStatus(status);
    session_.Start(UnixMillisNow());
}

void CliOtherPrograms::Pump() {
    // Poll and Tick share one clock reading, so both work from the same moment.
    const std::int64_t now = UnixMillisNow();
    link_.Poll(session_, now);
    session_.Tick(now);
}

void CliOtherPrograms::Finish() {
    // A server that discovered this run answers its first heartbeat; taking
    // the answer keeps the schema agreed and the server's view tidy.
    if (link_.Fd() >= 0) {
        pollfd p{link_.Fd(), POLLIN, 0};
        // Waits at most 100 ms and ends early when a datagram arrives; a timeout or a poll error
        // goes straight to Stop.
        if (poll(&p, 1, 100) > 0) {
            Pump();
        }
    }
    session_.Stop();
}

}  // namespace varkona::cli
