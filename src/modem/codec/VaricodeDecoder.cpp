/*
 * Shifts received bits into a 16-bit register and passes on a character once 1, 0, 0 arrives.
 */
#include "modem/codec/VaricodeDecoder.h"

#include "modem/codec/CharacterOutput.h"
#include "modem/codec/VaricodeTable.h"

namespace varkona {

void VaricodeDecoder::DecodeBit(int bit) {
    const unsigned b = bit != 0 ? 1U : 0U;
    if (b == 0) {
        if (zeroRun_ < 0x7FFFFFFF) {
            ++zeroRun_;
        }
    } else {
        zeroRun_ = 0;
    }
    register_ = static_cast<std::uint16_t>((static_cast<unsigned>(register_) << 1) | b);
    // For 'e' (11) the register reads 1100, so the index is 1, equal to code 3 / 2.
    if ((register_ & 7U) != 4U) {
        return;
    }
    const unsigned index = register_ >> 3;
    if (index < static_cast<unsigned>(VaricodeTable::kReverseSize) && output_ != nullptr) {
        output_->Character(channel_, VaricodeTable::Reverse(index));
    }
    // Cleared even when nothing was delivered; further 0s then leave it at 0 and cannot match
    // again.
    register_ = 0;
}

}  // namespace varkona
