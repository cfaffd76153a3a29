#pragma once

namespace varkona {

// Receives decoded characters from a decoder.
class CharacterOutput {
public:
    virtual ~CharacterOutput() = default;

    // One decoded character. channel: 0 = A, 1 = B. code: 0..255; 0 also stands for a
    // pattern no character uses.
    virtual void Character(int channel, int code) = 0;
};

}  // namespace varkona
