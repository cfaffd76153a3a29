#pragma once

#include <cstdint>

namespace varkona {

// Bit-serial Varicode encoder: each loaded character comes out as "00" followed by its code.
// Idle (nothing loaded) it sends 0s.
class VaricodeEncoder {
public:
    // Loads character c (0..255); larger values are ignored.
    void LoadCharacter(int c);
    // The next bit to send (0 or 1).
    int NextBit();
    // True once the loaded character has been sent completely.
    bool CharacterDone() const { return register_ == 0; }
    // Drops whatever is still to be sent.
    void Reset() { register_ = 0; }

    std::uint16_t Register() const { return register_; }

private:
    std::uint16_t register_ = 0;
};

}  // namespace varkona
