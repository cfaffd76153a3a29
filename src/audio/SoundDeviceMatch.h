#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/SoundDevice.h"

namespace varkona {

// The device an operator means by `wanted`: the one whose stable name or
// description is exactly that, else the only one whose name or description
// contains it (letter case ignored). None when nothing or more than one
// device matches; `candidates` then lists the devices that matched (empty:
// none did).
std::optional<int> MatchSoundDevice(const std::vector<SoundDeviceEntry>& devices,
                                    std::string_view wanted,
                                    std::vector<std::string>* candidates = nullptr);

}  // namespace varkona
