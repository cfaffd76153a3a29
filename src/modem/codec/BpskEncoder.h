#pragma once

#include "modem/codec/SymbolEncoder.h"
#include "modem/codec/VaricodeEncoder.h"

namespace varkona {

// BPSK31/BPSK63 (and FSK31) symbols: Varicode bits, where a 0 bit reverses
// the running phase (a 180-degree step) and a 1 bit keeps it. Idle it sends a
// reversal on every symbol.
class BpskEncoder : public SymbolEncoder {
public:
    void LoadCharacter(int code) override { varicode_.LoadCharacter(code); }
    int NextSymbol() override;
    bool CharacterDone() const override { return varicode_.CharacterDone(); }

    int RunningPhase() const { return runningPhase_; }

private:
    VaricodeEncoder varicode_;
    int runningPhase_ = 0;
};

}  // namespace varkona
