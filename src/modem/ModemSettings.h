#pragma once

#include <string>

#include "base/FrequencyMode.h"
#include "base/ModemMode.h"

namespace varkona {

// Which receiver decodes BPSK31, BPSK63 and QPSK31 on both channels.
enum class PskReceiverKind {
    Standard = 0,  // the fixed-point receiver
    Weak = 1,      // the floating-point weak-signal receiver
};

// The settings the modem engine starts from and keeps up to date ("LastFq"
// follows the transmit channel). The application loads and stores them; the
// names in comments are the settings keys.
struct ModemSettings {
    ModemMode mode = ModemMode::Bpsk31;  // "Mode", stored as its number
    bool inverted = false;               // "InvQPSK": QPSK31 with the sideband-inverted symbol map
    bool dual = false;                   // "SecondRxChannel": channel B is active
    bool net = true;                     // "Net1": AFC corrections move the transmit frequency too
    bool afc = true;                     // "AFC"
    bool squelch = false;                // "Squelch": the squelch gates the text hand-off
    int squelchThreshold = 20;           // "SqThreshold"
    double lastFrequency = 1000.0;       // "LastFq": transmit channel's last frequency, Hz
    double transmitOffset = 0.0;         // "Offset": transmit frequency minus channel frequency, Hz
    // "FreqMode": lower sideband subtracts the offset instead.
    FrequencyMode frequencyMode = FrequencyMode::Tone;
    int sampleRate = 11025;  // "SoundSampleRate", Hz
    bool useCwId = false;    // "UseCWID"
    std::string cwId;        // "CWID": text of the CW identification
    int fastCwId = 0;        // "FastCwId": 0 one-symbol dots, 1 two-symbol dots
    PskReceiverKind pskReceiver = PskReceiverKind::Weak;  // "Receiver": 0 standard, 1 weak
};

}  // namespace varkona
