/*
 * Converts between day counts, calendar fields and whole seconds, using integer calendar
 * arithmetic and no time zone. The work goes through whole seconds since day 0: FromCivil builds
 * such a number and divides it into a day count, while ToCivil rounds a day count back to seconds
 * and splits it. Two private helpers map dates to days since 1970-01-01 and back, and one constant
 * shifts that scale to day 0. Format and NowUtc are built on these conversions.
 */
#include "logbook/LogDate.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace varkona::logdate {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of its year.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 Gregorian years, and 719468 moves the origin from 1
    // March of year 0 to 1970-01-01. For 1899-12-30: era 4, yoe 299, doy 304, doe 109511, result
    // -25569.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Division truncates toward zero, so negative values are shifted first to get the floor;
    // otherwise doe would be negative before its unsigned cast.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2 ? 1 : 0));
}

const std::int64_t kEpochOffsetDays = DaysFromCivil(1899, 12, 30);

}  // namespace

double FromCivil(int year, int month, int day, int hour, int minute, int second) {
    // Normalise the month first so that DaysFromCivil sees 1..12.
    std::int64_t y = year;
    std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    // Month 0 gives m0 = -1, hence the previous year and m0 = 11 (December); month 14 gives m0 =
    // 13, hence the next year and February.
    y += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
    m0 = ((m0 % 12) + 12) % 12;
    // The day is added to the first of the month as a plain offset, so day 0 is the last day of
    // the previous month and 30 February runs on into March.
    const std::int64_t days = DaysFromCivil(y, static_cast<unsigned>(m0 + 1), 1) +
                              (static_cast<std::int64_t>(day) - 1) - kEpochOffsetDays;
    const std::int64_t seconds = days * kSecondsPerDay + static_cast<std::int64_t>(hour) * 3600 +
                                 static_cast<std::int64_t>(minute) * 60 + second;
    return FromSeconds(seconds);
}

double FromCivil(const CivilTime& t) {
    return FromCivil(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::int64_t ToSeconds(double days) {
    // Rounding absorbs the tiny error of a fraction such as 1/86400, so a value made by
    // FromSeconds returns to the same second.
    return static_cast<std::int64_t>(std::llround(days * static_cast<double>(kSecondsPerDay)));
}

double FromSeconds(std::int64_t seconds) {
    return static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
}

CivilTime ToCivil(double days) {
    const std::int64_t s = ToSeconds(days);
    // Floors for negative seconds, which keeps rest within 0..86399: s = -1 gives d = -1 and rest
    // = 86399, that is 23:59:59 on 29 December 1899.
    std::int64_t d = s >= 0 ? s / kSecondsPerDay : (s - kSecondsPerDay + 1) / kSecondsPerDay;
    const std::int64_t rest = s - d * kSecondsPerDay;
    d += kEpochOffsetDays;
    CivilTime t;
    CivilFromDays(d, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

double NowUtc() {
    const auto now =
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::int64_t unixSeconds = now.time_since_epoch().count();
    const std::int64_t unixEpochDays = DaysFromCivil(1970, 1, 1) - kEpochOffsetDays;
    return FromSeconds(unixSeconds + unixEpochDays * kSecondsPerDay);
}

std::string Format(double days, const char* pattern) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const CivilTime t = ToCivil(days);
    std::string out;
    char buf[16];
    for (const char* p = pattern; *p != '\0'; ++p) {
        // A lone '%' at the end of the pattern is copied as it is; stepping past it would skip the
        // terminator and run off the string.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case 'Y':
                std::snprintf(buf, sizeof buf, "%04d", t.year);
                break;
            case 'm':
                std::snprintf(buf, sizeof buf, "%02d", t.month);
                break;
            case 'd':
                std::snprintf(buf, sizeof buf, "%02d", t.day);
                break;
            case 'H':
                std::snprintf(buf, sizeof buf, "%02d", t.hour);
                break;
            case 'M':
                std::snprintf(buf, sizeof buf, "%02d", t.minute);
                break;
            case 'S':
                std::snprintf(buf, sizeof buf, "%02d", t.second);
                break;
            case 'b':
                std::snprintf(buf, sizeof buf, "%s", kMonths[(t.month + 11) % 12]);
                break;
            default:
                // An unknown letter stands for itself, which is also how "%%" yields a single '%'.
                buf[0] = *p;
                buf[1] = '\0';
                break;
        }
        out += buf;
    }
    return out;
}

}  // namespace varkona::logdate
