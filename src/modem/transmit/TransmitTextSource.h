#pragma once

#include <cstdint>
#include <optional>

namespace varkona {

// Where the transmitter takes its text from: the transmit type-ahead buffer.
// Bytes are Windows-1252; 0xAE ends the transmission, 0xA9 ends it and clears
// the buffer, 0xB0 asks for the CW identification.
class TransmitTextSource {
public:
    virtual ~TransmitTextSource() = default;

    // The next unsent character, or nothing when none is available yet.
    virtual std::optional<std::uint8_t> NextCharacter() = 0;

    // Empties the transmit buffer (after a 0xA9 end code).
    virtual void Clear() = 0;

    // A transmission is about to start: whatever the buffer still owed the
    // previous one (backspaces for sent text) is dropped.
    virtual void PrepareTransmission() {}
};

}  // namespace varkona
