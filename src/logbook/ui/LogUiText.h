#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varkona {

// Plain text helpers shared by the log bar and the log browser windows.
namespace logui {

// Most bytes of dropped text the log bar takes.
inline constexpr std::size_t kMaxDropBytes = 1000;

// A day count as the search results and the "Edit QSO" dialog show it:
// "YYYY-MM-DD HH:MM:SS" (ISO 8601, UTC).
std::string ListDateTime(double days);

// Reads a date and/or a time typed by the operator: an ISO date "YYYY-MM-DD"
// (or "YYYYMMDD") followed by an optional "HH:MM[:SS]", the locale's short date
// likewise, or a time alone (which keeps the date of `current`). Nothing when
// it does not parse.
std::optional<double> ParseDateTime(std::string_view text, double current);

// Text dropped on a log bar field: at most kMaxDropBytes bytes (never cutting a
// UTF-8 sequence), line feeds dropped, carriage returns and tabs made spaces,
// spaces trimmed at both ends.
std::string CleanDroppedText(std::string_view text);

}  // namespace logui
}  // namespace varkona
