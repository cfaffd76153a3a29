#pragma once

#include <cstdint>

namespace varkona {

class CharacterOutput;

// Bit-serial Varicode decoder. A character ends at its final 1 followed by two 0s; any number of
// further 0s is accepted. Unassigned patterns deliver code 0; overlong bursts deliver nothing.
class VaricodeDecoder {
public:
    // Where decoded characters go (may be null), and the channel index passed with them.
    void SetOutput(CharacterOutput* output, int channel) {
        output_ = output;
        channel_ = channel;
    }

    // Takes one received bit (0 or 1; any non-zero value counts as 1).
    void DecodeBit(int bit);

    // Clears the shift register (the zero run is kept).
    void Reset() { register_ = 0; }

    // Consecutive 0 bits received so far.
    int ZeroRun() const { return zeroRun_; }
    int Channel() const { return channel_; }

private:
    std::uint16_t register_ = 0;
    int zeroRun_ = 0;
    int channel_ = 0;
    CharacterOutput* output_ = nullptr;
};

}  // namespace varkona
