/*
 * Turns each Varicode bit into one quarter-turn phase step through a 5-bit convolutional register.
 */
#include "modem/codec/QpskEncoder.h"

#include "modem/codec/QpskCode.h"

namespace varkona {

int QpskEncoder::NextSymbol() {
    const unsigned b = 1U - static_cast<unsigned>(varicode_.NextBit());
    shiftRegister_ = ((shiftRegister_ << 1) + b) & 31U;
    int s = QpskCode::kOutput[shiftRegister_];
    if (inverted_) {
        // A step of 0 becomes 4 here; the mask below folds it back to 0.
        s = 4 - s;
    }
    runningPhase_ = (runningPhase_ + s) & 3;
    return runningPhase_;
}

void QpskEncoder::Reset() {
    varicode_.Reset();
    shiftRegister_ = 0;
    runningPhase_ = 0;
}

}  // namespace varkona
