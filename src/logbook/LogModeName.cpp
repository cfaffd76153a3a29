#include "logbook/LogModeName.h"

namespace varkona {

std::optional<std::string> LogModeName(int modeNumber) {
    switch (modeNumber) {
        case 0:
            return "BPSK";
        case 1:
            return "QPSK";
        case 2:
            return "FSK31";
        case 11:
            return "BPSK63";
        default:
            return std::nullopt;
    }
}

}  // namespace varkona
