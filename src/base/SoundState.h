#pragma once

namespace varkona {

// What the sound card is doing: nothing (no device open), listening, or
// sending. The modem, the macros, the waterfall and the window all follow it.
enum class SoundState : int {
    Off = 0,
    Receive = 1,
    Transmit = 2,
};

}  // namespace varkona
