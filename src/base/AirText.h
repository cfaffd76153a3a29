#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkona {

// The program's one character-set rule.
//
// Text on the air is one byte per character, Windows-1252: the transmit
// buffer, the modem, the receive views' characters, the receive log, macro
// text and the command-line codec all carry these bytes (0xAE, 0xA9 and 0xB0
// double as the transmitter's end, end-and-clear and CW-identification
// codes). Text the operator edits in files, sees on screen or pipes through
// the command-line tool is UTF-8. These functions are the only conversion
// between the two.

// The Unicode code point a byte on the air stands for (0x80 is the euro
// sign; the five bytes Windows-1252 leaves undefined stand for themselves).
char32_t AirCodePoint(std::uint8_t byte);
// The byte on the air for a code point; -1 when it has none.
int AirByte(char32_t codePoint);

// True when `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);
// UTF-8 text as bytes on the air. Characters without a byte become '?';
// bytes that are not part of valid UTF-8 are taken as bytes on the air
// already, so text that is already in that form passes unchanged.
std::string Utf8ToAir(std::string_view utf8);
// Bytes on the air as UTF-8.
std::string AirToUtf8(std::string_view air);
// Appends the UTF-8 form of one byte on the air to `out`.
void AppendAirAsUtf8(std::uint8_t byte, std::string& out);

}  // namespace varkona
