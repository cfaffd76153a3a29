#pragma once

#include <string>

#include "base/FrequencyMode.h"
#include "base/ModemMode.h"

namespace varkona {

// What the small header above a receive pane says about the channel whose
// text the pane shows.
struct ReceivePaneState {
    int channel = 0;                               // 0 channel A, 1 channel B
    double audioHz = 0.0;                          // the channel's frequency in the audio band
    FrequencyMode freqMode = FrequencyMode::Tone;  // the sidebands also show the dial
    double bandStartKhz = 0.0;                     // the band's start (the rig's dial), kHz
    ModemMode mode = ModemMode::Bpsk31;
    bool inverted = false;      // QPSK sideband inverted
    bool transmitting = false;  // the channel the transmitter uses
    bool weakReceiver = false;  // the weak-signal PSK receiver is chosen
};

// "Channel A · 1500.0 Hz · BPSK31", with the dial frequency in kHz after the
// audio frequency when the band gives one, " (weak-signal receiver)" after a
// PSK mode that receiver decodes, and " · TX" on the transmitting channel. Numbers ignore the
// locale (a dot, as on the rig's dial).
std::string ReceivePaneHeaderText(const ReceivePaneState& state);

// The mode as operators name it ("BPSK31", "QPSK31", "QPSK31 inverted",
// "BPSK63", "FSK31", "FSK63", "PACTOR").
std::string OperatorModeName(ModemMode mode, bool inverted);

}  // namespace varkona
