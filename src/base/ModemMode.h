#pragma once

namespace varkona {

// The modem's modes. The numbers are what the settings file ("Misc/Mode")
// holds and what the program link carries: never renumber them. A stored
// number without a name here is kept as it stands and runs nothing.
enum class ModemMode : int {
    Bpsk31 = 0,
    Qpsk31 = 1,
    Fsk31 = 2,
    Fsk31B = 3,  // not selectable; a stored 3 still reaches the FSK31 receiver
    Fsk63 = 4,
    Fsk63B = 5,   // not selectable; a stored 5 still reaches the FSK63 receiver
    Rtty = 6,     // named on the status bar only
    Mtty = 7,     // named on the status bar only
    Pactor = 10,  // receive only
    Bpsk63 = 11,
};

// The number a mode is stored and sent as, and the mode a stored number means.
constexpr int ModeNumber(ModemMode mode) {
    return static_cast<int>(mode);
}
constexpr ModemMode ModeFromNumber(int number) {
    return static_cast<ModemMode>(number);
}

// The modes the PSK receivers decode (BPSK31, QPSK31, BPSK63).
constexpr bool IsPskMode(ModemMode mode) {
    return mode == ModemMode::Bpsk31 || mode == ModemMode::Qpsk31 || mode == ModemMode::Bpsk63;
}

}  // namespace varkona
