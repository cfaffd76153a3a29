#include "logbook/ui/LogUiText.h"
#include "base/StringUtil.h"

#include <ctime>

#include "logbook/LogDate.h"

namespace varkona::logui {

namespace {

// Whether `pattern` consumes the whole of `text`; the fields read go to tm.
bool ParseWhole(const std::string& text, const char* pattern, std::tm& tm) {
    const char* end = strptime(text.c_str(), pattern, &tm);
    if (end == nullptr) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    return *end == '\0';
}

bool InRange(const std::tm& tm) {
    return tm.tm_year >= 0 && tm.tm_mon >= 0 && tm.tm_mon <= 11 && tm.tm_mday >= 1 &&
           tm.tm_mday <= 31 && tm.tm_hour >= 0 && tm.tm_hour <= 23 && tm.tm_min >= 0 &&
           tm.tm_min <= 59 && tm.tm_sec >= 0 && tm.tm_sec <= 60;
}

}  // namespace

std::string ListDateTime(double days) {
    return logdate::Format(days, "%Y-%m-%d %H:%M:%S");
}

std::optional<double> ParseDateTime(std::string_view input, double current) {
    const std::string text = std::string(TrimBlanks(input));
    if (text.empty()) {
        return std::nullopt;
    }
    // ISO first: a locale's short date may read the same digits otherwise.
    static const char* const kDated[] = {
        "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d", "%Y%m%d %H%M%S",
        "%Y%m%d %H%M",       "%x %H:%M:%S",    "%x %H:%M", "%x"};
    for (const char* pattern : kDated) {
        std::tm tm{};
        tm.tm_mday = 1;
        if (ParseWhole(text, pattern, tm) && InRange(tm)) {
            // A day that does not exist in its month (31 April) is no date.
            const double days = logdate::FromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                                   tm.tm_hour, tm.tm_min, tm.tm_sec);
            if (logdate::ToCivil(days).day != tm.tm_mday) {
                return std::nullopt;
            }
            return days;
        }
    }
    static const char* const kTimeOnly[] = {"%H:%M:%S", "%H:%M"};
    for (const char* pattern : kTimeOnly) {
        std::tm tm{};
        tm.tm_mday = 1;
        if (ParseWhole(text, pattern, tm) && InRange(tm)) {
            const CivilTime day = logdate::ToCivil(current);
            return logdate::FromCivil(day.year, day.month, day.day, tm.tm_hour, tm.tm_min,
                                      tm.tm_sec);
        }
    }
    return std::nullopt;
}

std::string CleanDroppedText(std::string_view text) {
    std::size_t size = text.size();
    if (size > kMaxDropBytes) {
        size = kMaxDropBytes;
        // Step back over continuation bytes so no character is cut in two.
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
    }
    std::string out;
    out.reserve(size);
    for (char ch : text.substr(0, size)) {
        if (ch == '\n') {
            continue;
        }
        out.push_back(ch == '\r' || ch == '\t' ? ' ' : ch);
    }
    return std::string(TrimBlanks(out));
}

}  // namespace varkona::logui
