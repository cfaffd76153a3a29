/*
 * Steps the running phase in quarter turns, between 0 and 2.
 */
#include "modem/codec/BpskEncoder.h"

namespace varkona {

int BpskEncoder::NextSymbol() {
    if (varicode_.NextBit() == 0) {
        runningPhase_ = (runningPhase_ + 2) & 3;
    }
    return runningPhase_;
}

}  // namespace varkona
