#pragma once

#include <cstdint>

namespace varkona {

// What a demodulator delivers to: a decoder, or a router that forwards to the current decoder.
// The operations are in the decoders' slot order: bit, symbol, reset.
class SymbolOutput {
public:
    virtual ~SymbolOutput() = default;

    // One decided bit (0 or 1), from demodulators that decide bits themselves (FSK31).
    virtual void BitInput(int bit) = 0;

    // One complex sample per symbol instant: filtered I and Q, and the level (30 plus the number
    // of significant bits of the filtered power). FSK63 passes (0, 0, soft value).
    virtual void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) = 0;

    // Clears the receiving state; sent when the demodulator resets its filters.
    virtual void Reset() = 0;
};

}  // namespace varkona
