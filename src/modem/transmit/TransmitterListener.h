#pragma once

#include <cstdint>
#include <string_view>

namespace varkona {

// What the transmitter reports while it sends; the modem engine implements it.
class TransmitterListener {
public:
    virtual ~TransmitterListener() = default;

    // A character starts on the air; the transmit channel's text shows it.
    virtual void CharacterSent(std::uint8_t code) = 0;

    // The CW identification starts; `text` ("CWID: " and the CW text) goes to
    // the transmit window and the receive log.
    virtual void CwIdStarted(std::string_view text) = 0;
};

}  // namespace varkona
