#pragma once

#include <optional>
#include <string>

namespace varkona {

// The mode name a contact is logged and published with: "BPSK", "QPSK",
// "FSK31" or "BPSK63" for modem modes 0, 1, 2 and 11; none for the others.
std::optional<std::string> LogModeName(int modeNumber);

}  // namespace varkona
