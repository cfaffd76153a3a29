/*
 * Checks the title line built from a receive pane's state: channel letter, audio frequency, the
 * radio frequency when a sideband is chosen, the mode and trailing remarks. A single table pairs
 * states with exact strings, and one loop compares them after a numeric locale with a decimal
 * comma has been asked for.
 */
#include "app/ReceivePaneHeader.h"

#include <gtest/gtest.h>

#include <clocale>

namespace varkona {
namespace {

TEST(ReceivePaneHeader, NamesChannelFrequencyAndMode) {
    struct Case {
        // Fields in order: channel index, audio in Hz, frequency mode, band start in kHz, modem
        // mode, then three flags that show as "inverted", "TX" and the weak-signal remark.
        ReceivePaneState state;
        std::string text;
    } cases[] = {
        {{0, 1500.0, FrequencyMode::Tone, 14070.0, ModemMode::Bpsk31, false, false, false},
         "Channel A \u00b7 1500.0 Hz \u00b7 BPSK31"},
        {{1, 1718.26, FrequencyMode::Tone, 0.0, ModemMode::Bpsk63, false, true, false},
         "Channel B \u00b7 1718.3 Hz \u00b7 BPSK63 \u00b7 TX"},
        // Upper sideband: the dial reads start + audio; lower: start - audio.
        {{0, 1500.0, FrequencyMode::UpperSideband, 14070.0, ModemMode::Qpsk31, false, false, false},
         "Channel A \u00b7 1500.0 Hz (14071.500 kHz) \u00b7 QPSK31"},
        {{0, 1000.0, FrequencyMode::LowerSideband, 7040.0, ModemMode::Qpsk31, true, false, false},
         "Channel A \u00b7 1000.0 Hz (7039.000 kHz) \u00b7 QPSK31 inverted"},
        {{1, 800.0, FrequencyMode::Tone, 0.0, ModemMode::Fsk63, false, false, false},
         "Channel B \u00b7 800.0 Hz \u00b7 FSK63"},
        {{0, 900.0, FrequencyMode::Tone, 0.0, ModemMode::Pactor, false, false, false},
         "Channel A \u00b7 900.0 Hz \u00b7 PACTOR"},
        // The weak-signal receiver says so where it decodes; PACTOR has its own.
        {{0, 1500.0, FrequencyMode::Tone, 0.0, ModemMode::Bpsk31, false, false, true},
         "Channel A \u00b7 1500.0 Hz \u00b7 BPSK31 (weak-signal receiver)"},
        {{0, 900.0, FrequencyMode::Tone, 0.0, ModemMode::Pactor, false, false, true},
         "Channel A \u00b7 900.0 Hz \u00b7 PACTOR"},
    };
    // A decimal comma in the locale changes nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases) {
        EXPECT_EQ(ReceivePaneHeaderText(c.state), c.text);
    }
    // The locale belongs to the whole process, so it is put back for tests that run later.
    // EXPECT_EQ does not leave the function on a mismatch, so this line is still reached.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace varkona
