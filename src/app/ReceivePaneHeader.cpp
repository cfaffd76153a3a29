/*
 * Builds the header line from a ReceivePaneState, adding the dial frequency, receiver note and TX
 * mark only where the state calls for them. Nothing is kept between calls, so the caller passes
 * the whole state each time.
 */
#include "app/ReceivePaneHeader.h"

#include <charconv>
#include <cmath>

#include "app/StatusBarPanes.h"
#include "modem/ModemEngine.h"

namespace varkona {

namespace {

// Gives "?" for an infinite or NaN value, and also when the digits do not fit the buffer.
std::string Fixed(double value, int decimals) {
    char buf[48];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc() || !std::isfinite(value)) {
        return "?";
    }
    return std::string(buf, end);
}

}  // namespace

std::string OperatorModeName(ModemMode mode, bool inverted) {
    switch (mode) {
        case ModemMode::Bpsk31:
            return "BPSK31";
        case ModemMode::Qpsk31:
            return inverted ? "QPSK31 inverted" : "QPSK31";
        default:
            return std::string(ModemEngine::ModeName(mode, inverted));
    }
}

std::string ReceivePaneHeaderText(const ReceivePaneState& s) {
    std::string text = s.channel == 0 ? "Channel A" : "Channel B";
    text += " \u00b7 " + Fixed(s.audioHz, 1) + " Hz";
    if (s.freqMode == FrequencyMode::UpperSideband || s.freqMode == FrequencyMode::LowerSideband) {
        // Audio tones lie above the dial on upper sideband and below it on lower: 14070 kHz with
        // 1500 Hz gives 14071.500 or 14068.500.
        const double dial = s.freqMode == FrequencyMode::UpperSideband
                                ? s.bandStartKhz + s.audioHz / 1000.0
                                : s.bandStartKhz - s.audioHz / 1000.0;
        text += " (" + Fixed(dial, 3) + " kHz)";
    }
    text += " \u00b7 " + OperatorModeName(s.mode, s.inverted);
    if (s.weakReceiver && UsesPskReceiver(s.mode)) {
        text += " (weak-signal receiver)";
    }
    if (s.transmitting) {
        text += " \u00b7 TX";
    }
    return text;
}

}  // namespace varkona
