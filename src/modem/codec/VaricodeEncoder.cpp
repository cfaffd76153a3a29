/*
 * Sends a left-justified register from its top bit; the 0s shifted in make an empty register the
 * idle state.
 */
#include "modem/codec/VaricodeEncoder.h"

#include "modem/codec/VaricodeTable.h"

namespace varkona {

void VaricodeEncoder::LoadCharacter(int c) {
    if (c >= 0 && c < 256) {
        // Replaces any bits still unsent.
        register_ = VaricodeTable::EncoderLoad(c);
    }
}

int VaricodeEncoder::NextBit() {
    const int bit = (register_ >> 15) & 1;
    register_ = static_cast<std::uint16_t>(register_ << 1);
    return bit;
}

}  // namespace varkona
