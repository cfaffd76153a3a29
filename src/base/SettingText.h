#pragma once

#include <string>
#include <string_view>

namespace varkona {

// How text settings survive the one-line, trimmed form of the settings file:
// every carriage return is stored as "<CR>", every line feed as "<LF>", then one
// trailing space and one leading space as "<SP>".
std::string EncodeSettingText(std::string_view text);

// The inverse: every "<CR>", then every "<LF>", then every "<SP>" is replaced,
// each pass scanning left to right without overlap.
std::string DecodeSettingText(std::string_view stored);

}  // namespace varkona
