#pragma once

#include <cstdint>

#include "modem/codec/VaricodeEncoder.h"

namespace varkona {

// QPSK31 symbol source: Varicode bits, complemented, through the convolutional encoder; each
// output symbol is added to a running phase in quarter turns (1 = +90, 2 = 180, 3 = -90 degrees
// in the modulator's sense). Idle it sends continuous 180-degree steps.
class QpskEncoder {
public:
    // Loads the next character (0..255; larger values are ignored).
    void LoadCharacter(int c) { varicode_.LoadCharacter(c); }

    // Advances one symbol and returns the new running phase, 0..3.
    int NextSymbol();

    // True when the loaded character has been sent completely.
    bool CharacterDone() const { return varicode_.CharacterDone(); }

    // Sideband-inverted symbol map (+90 and -90 degrees exchanged).
    void SetInverted(bool inverted) { inverted_ = inverted; }
    bool Inverted() const { return inverted_; }

    // Clears the Varicode register, the shift register and the running phase.
    void Reset();

    int RunningPhase() const { return runningPhase_; }
    unsigned ShiftRegister() const { return shiftRegister_; }

private:
    VaricodeEncoder varicode_;
    unsigned shiftRegister_ = 0;
    int runningPhase_ = 0;
    bool inverted_ = false;
};

}  // namespace varkona
