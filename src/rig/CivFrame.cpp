/*
 * Encodes a frequency as a CI-V command and supplies and reads the texts from which a radio model
 * and baud rate are chosen. CivHertzFromKhz yields the whole hertz that BuildCivFrequencyFrame
 * takes. Entries of both lists begin with the number that the two parsers take back out, and
 * FindEntryWithPrefix goes from such a beginning to a list position.
 */
#include "rig/CivFrame.h"

#include <cctype>
#include <cmath>

namespace varkona {

std::vector<std::uint8_t> BuildCivFrequencyFrame(std::uint8_t address, std::uint64_t hertz) {
    std::vector<std::uint8_t> frame = {0xFE, 0xFE, address, kCivControllerAddress, 0x05};
    const int pairs = address == kCivFourByteAddress ? 4 : 5;
    for (int i = 0; i < pairs; ++i) {
        // Each byte holds two decimal digits, the tens in the high half. 14070000 Hz becomes 00 00
        // 07 14 00, and the four-byte form leaves off the last 00.
        const auto r = static_cast<unsigned>(hertz % 100);
        hertz /= 100;
        frame.push_back(static_cast<std::uint8_t>((r / 10) * 16 + r % 10));
    }
    frame.push_back(0xFD);
    return frame;
}

std::uint64_t CivHertzFromKhz(float kilohertz) {
    const double hz = static_cast<double>(kilohertz) * 1000.0 + 0.5;
    // Adding a half and truncating rounds, so 0.0625 kHz is 62.5 Hz and gives 63. The negated
    // comparison also catches NaN, and the upper limit keeps the cast within 64 bits.
    if (!(hz >= 1.0) || !std::isfinite(hz) || hz >= 1e18) {
        return 0;
    }
    return static_cast<std::uint64_t>(hz);
}

const std::vector<std::string>& CivModelList() {
    static const std::vector<std::string> kModels = {
        "04   IC735",    "08   R7000",     "10   IC275", "12   IC375",  "14   IC475",
        "16   IC575",    "18   IC1275",    "1a   R71",   "1c   IC751a", "1e   IC761",
        "22   IC471",    "24   IC1271",    "26   IC781", "28   IC725",  "2a   R9000",
        "2c   IC765",    "2e   IC970",     "30   IC726", "32   R72",    "34   R7100",
        "38   IC728",    "3a   IC729",     "3c   IC737", "3e   IC707",  "40   IC736",
        "42   IC820H",   "44   IC738",     "46   IC775", "48   IC706",  "4c   IC821",
        "4e   IC706mk2", "58   IC706mk2G", "50   IC756", "56   IC746",  "5a   R75",
        "5c   IC756PRO",
    };
    return kModels;
}

const std::vector<std::string>& CivBaudList() {
    static const std::vector<std::string> kBauds = {"1200", "2400", "4800", "9600", "19200"};
    return kBauds;
}

int ParseCivAddress(std::string_view text, int current) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    int value = 0;
    int digits = 0;
    // Reading stops after two digits, so "1a   R71" gives 1 * 16 + 10 = 26.
    while (i < text.size() && digits < 2 && std::isxdigit(static_cast<unsigned char>(text[i]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        ++digits;
        ++i;
    }
    // The digit count decides, not the value, so "0" gives 0 rather than current.
    return digits > 0 ? value : current;
}

int ParseBaudText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    long value = 0;
    // The limit is tested before each digit is added, so the result is at most 999999999 and fits
    // an int.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0 &&
           value < 100000000) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return value > 0 ? static_cast<int>(value) : 1200;
}

int FindEntryWithPrefix(const std::vector<std::string>& list, std::string_view prefix) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // An entry shorter than the prefix never matches, while an empty prefix matches the first
        // entry.
        if (std::string_view(list[i]).substr(0, prefix.size()) == prefix) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace varkona
