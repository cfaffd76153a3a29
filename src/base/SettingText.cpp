#include "base/SettingText.h"

namespace varkona {

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const auto hit = text.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
}

}  // namespace

std::string EncodeSettingText(std::string_view text) {
    std::string out = ReplaceAll(ReplaceAll(text, "\r", "<CR>"), "\n", "<LF>");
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
