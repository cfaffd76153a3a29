#pragma once

#include <string>
#include <string_view>

namespace varkona {

// `text` without the spaces and tabs at both ends (a view into `text`).
std::string_view TrimBlanks(std::string_view text);

// `text` without any ASCII white space (space, tab, CR, LF, FF, VT) at both ends.
std::string_view TrimSpace(std::string_view text);

// Copies `source`, replacing every occurrence of `find` (case-sensitive, left
// to right) by `replacement`; replacements are never rescanned. `count`, when
// given, receives the number of replacements, except when find equals
// replacement: then the source comes back unchanged and `count` is untouched.
// An empty `find` replaces nothing.
std::string ReplaceAll(std::string_view source, std::string_view find, std::string_view replacement,
                       int* count = nullptr);

}  // namespace varkona
