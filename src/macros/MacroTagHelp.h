#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkona {

// The lines of the macro editor's tag list, in order; lines of 31 dashes
// separate the groups.
const std::vector<std::string>& MacroTagHelpLines();

// The tag a help line offers: the line up to and including its first '>',
// when the line begins with '<'; nullopt for separators.
std::optional<std::string> TagOfHelpLine(std::string_view line);

// The label a tag suggests: the tag without its first and last character
// ("<CALL>" gives "CALL").
std::string LabelForTag(std::string_view tag);

}  // namespace varkona
