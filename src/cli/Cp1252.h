#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varkona::cli {

// Converts UTF-8 text to the Windows-1252 bytes the modem sends. Characters
// without a Windows-1252 form become '?'; bytes that are not valid UTF-8 are
// taken as Windows-1252 already. A line feed not preceded by a carriage return
// becomes CR LF, the line end sent on the air.
std::string Utf8ToCp1252(std::string_view utf8);

// Appends the UTF-8 form of one Windows-1252 byte to `out`.
void AppendCp1252AsUtf8(std::uint8_t code, std::string& out);

}  // namespace varkona::cli
