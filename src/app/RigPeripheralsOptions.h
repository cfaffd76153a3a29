#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace varkona {

class SerialLineDriver;

// How RigPeripherals is made: the CAT program, the link socket and the
// reactions it asks of its owner.
struct RigPeripheralsOptions {
    // The kamrig executable; empty: CatProcess::DefaultCatProgramPath().
    std::string catProgram;
    // The link socket; empty: $VARKONA_LINK_SOCKET, else link.sock in the
    // runtime folder.
    std::filesystem::path socketPath;
    // Answers "Cannot open <device>: <reason>. Try again?"; none: No.
    std::function<bool(const std::string&)> askYesNo;
    // Called from the timer step once the open COM port was lost; the
    // frame ends a transmission there.
    std::function<void()> portLost;
    // Reports a link server that could not listen (one line).
    std::function<void(const std::string&)> linkFailed;
    // The port's line driver; none: the real one.
    SerialLineDriver* lines = nullptr;
};

}  // namespace varkona
