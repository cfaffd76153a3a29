#pragma once

#include <cstdint>
#include <string>

namespace varkona {

// Calendar fields of a UTC date-time.
struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Date-times in the log are day counts (double) with day 0 at 30 December 1899,
// 00:00 UTC, so that comparisons are plain numeric ones. These helpers convert
// between day counts, calendar fields and the system clock, without time zones.
namespace logdate {

// Day count for the given calendar fields. Months outside 1..12 and days or
// times outside their ranges roll over into the neighbouring units.
double FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
double FromCivil(const CivilTime& t);

// Calendar fields of a day count, rounded to the nearest whole second.
CivilTime ToCivil(double days);

// Whole seconds since day 0 (rounded).
std::int64_t ToSeconds(double days);
double FromSeconds(std::int64_t seconds);

// The current UTC time in whole seconds.
double NowUtc();

// strftime-like formatting of a day count, always in the "C" locale for the
// numeric fields: %Y %m %d %H %M %S %b (English month abbreviation) and %%.
std::string Format(double days, const char* pattern);

}  // namespace logdate
}  // namespace varkona
