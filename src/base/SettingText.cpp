/*
 * Turns line breaks and outer spaces into tags and back, so that they survive a store that trims
 * values and keeps each on one line.
 */
#include "base/SettingText.h"
#include "base/StringUtil.h"

namespace varkona {

std::string EncodeSettingText(std::string_view text) {
    std::string out = ReplaceAll(ReplaceAll(text, "\r", "<CR>"), "\n", "<LF>");
    // A lone space becomes "<SP>" here; the test of the front then sees '<', so it is encoded
    // once.
    if (!out.empty() && out.back() == ' ') {
        out.replace(out.size() - 1, 1, "<SP>");
    }
    if (!out.empty() && out.front() == ' ') {
        out.replace(0, 1, "<SP>");
    }
    return out;
}

std::string DecodeSettingText(std::string_view stored) {
    return ReplaceAll(ReplaceAll(ReplaceAll(stored, "<CR>", "\r"), "<LF>", "\n"), "<SP>", " ");
}

}  // namespace varkona
