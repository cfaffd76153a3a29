#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varkona {

// A line of keyboard text as the short words that tools made for WSJT-X
// style messages understand, or nothing when the line names no station:
//   "CQ CQ de K1ABC K1ABC pse k"  -> "CQ K1ABC"
//   "CQ CQ CQ K1ABC K1ABC"        -> "CQ K1ABC"   (a call said twice after CQ)
//   "W1AW W1AW de K1ABC K1ABC kn" -> "W1AW K1ABC" (K1ABC calls W1AW)
// Words are compared in any case; punctuation around a call is dropped, and
// a capital after a small letter starts a word (noise glued to a call).
// When a line holds several, the last one counts.
std::optional<std::string> FtStyleMessage(std::string_view line);

// The station a message like those above is from: the last word that is a
// call sign ("CQ K1ABC" and "W1AW K1ABC" give K1ABC; a grid square after it
// is not a call). Empty when there is none.
std::string SenderOfFtStyleMessage(std::string_view message);

}  // namespace varkona
