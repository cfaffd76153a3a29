/*
 * Converts between UTF-8 and the single-byte text used on the air. Both directions share one table
 * for the bytes 0x80 to 0x9F; outside that range a byte equals its code point. Going out, each
 * UTF-8 sequence is decoded to a code point, which is then looked up as a byte. Coming back, each
 * byte becomes a code point that is written as one to three UTF-8 bytes. Neither conversion
 * reports failure: what does not fit is copied or replaced.
 */
#include "base/AirText.h"

#include <array>

namespace varkona {

namespace {

// Code points of bytes 0x80..0x9F; 0 where Windows-1252 has no character.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes one UTF-8 sequence at `s[pos]`; returns its length, or 0 when it
// is not valid UTF-8.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<std::uint8_t>(s[pos]);
    std::size_t len = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (pos + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<std::uint8_t>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The smallest value that needs this length; anything lower is an overlong form. C1 81 decodes
    // to 0x41, below 0x80, and is refused, as are surrogates and values past 0x10FFFF.
    const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

}  // namespace

char32_t AirCodePoint(std::uint8_t b) {
    if (b >= 0x80 && b < 0xA0) {
        const char32_t cp = kHigh[b - 0x80];
        return cp != 0 ? cp : b;
    }
    return b;
}

int AirByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t n = 0; n < kHigh.size(); ++n) {
        // An empty slot stands for its own byte, mirroring AirCodePoint: 0x81 gives 0x81, while
        // 0x20AC matches slot 0 and gives 0x80. A code point of 0 has already returned above, so
        // it cannot match an empty slot.
        if (kHigh[n] == cp || (kHigh[n] == 0 && cp == 0x80 + n)) {
            return static_cast<int>(0x80 + n);
        }
    }
    return -1;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8(text, pos, cp);
        if (len == 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

std::string Utf8ToAir(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        std::size_t len = DecodeUtf8(utf8, pos, cp);
        char byte = 0;
        if (len == 0) {
            // Only one byte is copied and decoding resumes right after it, so a lone 0xE9 among
            // ASCII letters survives and the letters are still read.
            byte = utf8[pos];
            len = 1;
        } else {
            const int b = AirByte(cp);
            byte = b < 0 ? '?' : static_cast<char>(b);
        }
        pos += len;
        out.push_back(byte);
    }
    return out;
}

std::string AirToUtf8(std::string_view air) {
    std::string out;
    out.reserve(air.size() + air.size() / 8);
    for (const char c : air) {
        AppendAirAsUtf8(static_cast<std::uint8_t>(c), out);
    }
    return out;
}

void AppendAirAsUtf8(std::uint8_t code, std::string& out) {
    const char32_t cp = AirCodePoint(code);
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // 0xE9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // The largest code point in the table is 0x2122, so three bytes are enough: 0x20AC becomes
        // E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace varkona
