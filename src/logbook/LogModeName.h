#pragma once

#include <optional>
#include <string>

#include "base/ModemMode.h"

namespace varkona {

// The mode name a contact is logged and published with: "BPSK", "QPSK",
// "FSK31" or "BPSK63" for BPSK31, QPSK31, FSK31 and BPSK63; none for the
// others.
std::optional<std::string> LogModeName(ModemMode mode);

}  // namespace varkona
