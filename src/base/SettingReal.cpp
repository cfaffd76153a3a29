/*
 * Holds a float setting as decimal text. Reading parses the stored text and narrows the result to
 * float; writing formats the float again. The texts are compared before writing, so a stored
 * "1.50" is rewritten as "1.5".
 */
#include "base/SettingReal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace varkona {

namespace {

// Clamps before narrowing, because converting a double outside float's range is undefined.
// Infinities end at the largest finite float of their sign, and NaN becomes 0.
float ToFloat(double v) {
    if (std::isnan(v)) {
        return 0.0f;
    }
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) {
        return std::numeric_limits<float>::max();
    }
    if (v < -kMax) {
        return std::numeric_limits<float>::lowest();
    }
    return static_cast<float>(v);
}

std::string FormatDigits(double v, int digits) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string SettingReal::Format(double v) {
    return FormatDigits(v, 6);
}

double SettingReal::ParseLeading(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return 0.0;
    }
    text.remove_prefix(first);
    if (!text.empty() && text.front() == '+') {
        // std::from_chars does not accept a leading plus sign.
        text.remove_prefix(1);
    }
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc()) {
        // No number, or one beyond a double's range.
        return 0.0;
    }
    return v;
}

SettingReal::SettingReal(SettingsStore& s, std::string sec, std::string k, double fallback)
    : store(s), section(std::move(sec)), key(std::move(k)) {
    // The fallback goes through the same parsing and narrowing as stored text; 20 digits are
    // enough to bring the double back exactly.
    const std::string fallbackText = FormatDigits(fallback, 20);
    std::string text = fallbackText;
    if (!section.empty() && !key.empty()) {
        if (auto stored = store.ReadRaw(section, key)) {
            text = std::move(*stored);
        }
    }
    value = ToFloat(ParseLeading(text));
}

SettingReal::~SettingReal() {
    WriteBack();
}

bool SettingReal::WriteBack() {
    if (section.empty() || key.empty()) {
        return true;
    }
    const std::string text = Format(value);
    const auto stored = store.ReadRaw(section, key);
    if (stored && *stored == text) {
        return true;
    }
    return store.WriteString(section, key, text);
}

}  // namespace varkona
