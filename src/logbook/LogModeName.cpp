/*
 * Maps the four modem modes that have a log name to that name; any other mode gives nullopt.
 */
#include "logbook/LogModeName.h"

namespace varkona {

std::optional<std::string> LogModeName(ModemMode mode) {
    switch (mode) {
        case ModemMode::Bpsk31:
            return "BPSK";
        case ModemMode::Qpsk31:
            return "QPSK";
        case ModemMode::Fsk31:
            return "FSK31";
        case ModemMode::Bpsk63:
            return "BPSK63";
        default:
            return std::nullopt;
    }
}

}  // namespace varkona
