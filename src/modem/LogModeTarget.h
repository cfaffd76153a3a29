#pragma once

#include <string_view>

namespace varkona {

// The log bar's current contact: its mode text follows the modem mode.
class LogModeTarget {
public:
    virtual ~LogModeTarget() = default;
    virtual void SetModeText(std::string_view mode) = 0;
};

}  // namespace varkona
