/*
 * Maps a mode to fixed text in upper or lower case, or to its symbol rate.
 */
#include "banddecoder/BandMode.h"

namespace varkona {

std::string_view BandModeName(BandMode mode) {
    switch (mode) {
        case BandMode::Bpsk63:
            return "BPSK63";
        case BandMode::Qpsk31:
            return "QPSK31";
        case BandMode::Bpsk31:
            break;
    }
    // Bpsk31 and any value outside the enum end here, so every path returns.
    return "BPSK31";
}

std::string_view BandModeKey(BandMode mode) {
    switch (mode) {
        case BandMode::Bpsk63:
            return "bpsk63";
        case BandMode::Qpsk31:
            return "qpsk31";
        case BandMode::Bpsk31:
            break;
    }
    return "bpsk31";
}

double BandModeBaud(BandMode mode) {
    // Qpsk31 takes the 31.25 branch along with Bpsk31.
    return mode == BandMode::Bpsk63 ? 62.5 : 31.25;
}

}  // namespace varkona
