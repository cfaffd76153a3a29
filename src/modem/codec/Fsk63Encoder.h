#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// FSK63 transmit coder. Each character becomes a 17-bit code word whose bits go out three
// symbols apart, interleaved with the two words that follow, so one word starts every 17
// symbols and spans 49. Every other symbol is inverted. When a word's slot ends the idle word is
// loaded at once; a character loaded straight after replaces it. NextSymbol() returns 0 or 1;
// the transmitter turns them into quarter-turn phase steps down or up.
class Fsk63Encoder {
public:
    static constexpr int kStore = 51;

    // Starts the word for `code` (0..327; other values and unused words send all zeros).
    void LoadCharacter(int code);
    // The next symbol, 0 or 1.
    int NextSymbol();
    // True after the symbol that completed a word's slot.
    bool CharacterDone() const { return characterDone_; }

    // Clears the interleave store and its read position.
    void Reset();

private:
    std::array<std::uint8_t, kStore> store_{};
    int readPosition_ = 0;
    int bitCount_ = 0;
    bool alternation_ = false;
    bool characterDone_ = true;
};

}  // namespace varkona
