/*
 * Looks up a typed mode name to get its modem mode and baud, and checks whether a signal at a
 * given audio frequency fits the sample rate with that baud. The lookup walks a table, but the
 * name lists for messages are separate literals, so a mode added to one has to be added to the
 * other.
 */
#include "cli/ModeOption.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/ModemMode.h"

namespace varkona::cli {

namespace {

constexpr std::array<ModeOption, 6> kModes = {{
    {"bpsk31", ModemMode::Bpsk31, 31.25},
    {"bpsk63", ModemMode::Bpsk63, 62.5},
    {"qpsk31", ModemMode::Qpsk31, 31.25},
    {"fsk31", ModemMode::Fsk31, 31.25},
    {"fsk63", ModemMode::Fsk63, 62.5},
    // Tones 100 Hz either side of the frequency, up to 200 baud: 200 Hz of room each side.
    {"pactor", ModemMode::Pactor, 200.0, false},
}};

}  // namespace

// The sizes are compared before std::equal, which would otherwise read past the end of a shorter
// table name. Only the typed side is lowered, so table names must stay lower case.
std::optional<ModeOption> FindMode(std::string_view name, bool transmitting) {
    for (const ModeOption& m : kModes) {
        if ((m.transmits || !transmitting) && m.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), m.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return m;
        }
    }
    return std::nullopt;
}

std::string_view ModeNames(bool transmitting) {
    return transmitting ? "bpsk31|bpsk63|qpsk31|fsk31|fsk63"
                        : "bpsk31|bpsk63|qpsk31|fsk31|fsk63|pactor";
}

std::string CheckFrequency(double hz, int rate, double baud) {
    const double low = baud;
    const double high = rate / 2.0 - baud;
    if (hz >= low && hz <= high) {
        return {};
    }
    char text[160];
    // The limits are rounded inward so that both printed numbers would be accepted: at 8000
    // samples per second and 31.25 baud the band is 31.25 to 3968.75 Hz, and the text says 32 to
    // 3968.
    std::snprintf(text, sizeof text,
                  "a signal at %.6g Hz cannot be carried at %d samples per second "
                  "(use %.0f to %.0f Hz)",
                  hz, rate, std::ceil(low), std::floor(high));
    return text;
}

}  // namespace varkona::cli
