#pragma once

#include "modem/codec/SymbolEncoder.h"

namespace varkona {

// Presents an encoder class with LoadCharacter / NextSymbol / CharacterDone
// (the QPSK and FSK63 encoders) as a SymbolEncoder, without copying it.
template <class Encoder>
class SymbolEncoderAdapter : public SymbolEncoder {
public:
    explicit SymbolEncoderAdapter(Encoder& encoder) : encoder_(encoder) {}

    void LoadCharacter(int code) override { encoder_.LoadCharacter(code); }
    int NextSymbol() override { return encoder_.NextSymbol(); }
    bool CharacterDone() const override { return encoder_.CharacterDone(); }

    Encoder& Wrapped() { return encoder_; }

private:
    Encoder& encoder_;
};

}  // namespace varkona
