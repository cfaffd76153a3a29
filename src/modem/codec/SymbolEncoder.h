#pragma once

#include <cstdint>

namespace varkona {

// Turns characters into transmit symbols (0..3, quarter turns of carrier
// phase; see Modulator). One encoder exists per kind (BPSK, QPSK, FSK63); the
// engine picks the one of the current mode. Encoders keep a running phase that
// is never reset, so switching between them never makes a phase jump.
class SymbolEncoder {
public:
    virtual ~SymbolEncoder() = default;

    // Starts sending character `code` (0..255) with the next symbol.
    virtual void LoadCharacter(int code) = 0;

    // The next symbol (0..3). An encoder with nothing loaded sends its idle
    // pattern.
    virtual int NextSymbol() = 0;

    // True once the loaded character has been sent completely (after the
    // NextSymbol() that sent its last part), and while idle.
    virtual bool CharacterDone() const = 0;
};

}  // namespace varkona
