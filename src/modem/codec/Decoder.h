#pragma once

#include <cstdint>

#include "modem/receive/SymbolOutput.h"

namespace varkona {

// A decoder turns bits or symbols into characters. Slots in order: bit input, symbol input,
// reset (from SymbolOutput), then the quality update, which each decoder calls on itself once
// per symbol.
class Decoder : public SymbolOutput {
public:
    // Updates the signal-quality estimate from one symbol. Decoders without a quality measure
    // keep the default, which does nothing.
    virtual void QualityUpdate(std::int32_t i, std::int32_t q, std::int32_t level) {
        (void)i;
        (void)q;
        (void)level;
    }

    // 0..31, 31 = clean signal.
    int SignalQuality() const { return signalQuality_; }
    // Forgets the quality measured so far (the channel moved to another signal): 0 until the
    // next full quality period.
    virtual void ClearQuality() { signalQuality_ = 0; }

protected:
    int signalQuality_ = 0;
};

}  // namespace varkona
