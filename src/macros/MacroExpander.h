#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/StringUtil.h"
#include "macros/MacroHost.h"

namespace varkona {

// Control bytes inside transmit text.
inline constexpr char kRxCode = '\xAE';          // end the transmission
inline constexpr char kRxAndClearCode = '\xA9';  // end it and clear the transmit window
inline constexpr char kCwIdCode = '\xB0';        // send the CW identification, then end

// The version text "<VER>" inserts.
inline constexpr const char* kMacroVersionText = "1.7";

// How deep "<FILE:path>" files may name further files; deeper ones give nothing.
inline constexpr int kMaxFileNesting = 8;
// The most bytes read from one file named by "<FILE>" or "<FILE:path>".
inline constexpr std::size_t kMaxMacroFileBytes = 64 * 1024;

// Expands a macro text: substitutes the data tags, performs the action tags
// through `host` (in the fixed order of the tag table, not the order in the
// text) and removes them. Only the macro's own text is searched for tags: a
// substituted value (a contact's QTH, a file's contents) is never searched
// again, so text received off the air cannot run an action or read a file. Returns the text to put
// into the transmit buffer. `depth` counts nested "<FILE:path>" expansions.
std::string ExpandMacro(std::string_view text, MacroHost& host, int depth = 0);

// The operator's own data a macro text puts on the air but the host has
// empty: "<MYCALL>", "<MYNAME>", "<MYQTH>" with nothing behind them would
// send "CQ CQ DE  pse K". The caller asks for the personal data instead of
// running such a macro.
struct MissingOwnData {
    bool call = false;
    bool name = false;
    bool qth = false;
    bool Any() const { return call || name || qth; }
    bool operator==(const MissingOwnData&) const = default;
};
MissingOwnData FindMissingOwnData(std::string_view text, const MacroHost& host);
// Why the personal data are asked for ("This macro sends your call sign,
// which is not set yet."); empty when nothing is missing.
std::string MissingOwnDataText(const MissingOwnData& missing);

// The text of a file to transmit: CR LF line ends become LF, a last line
// without a line end is kept, UTF-8 becomes bytes on the air (anything else
// is taken as such already) and at most kMaxMacroFileBytes are read. nullopt when
// the file cannot be opened.
std::optional<std::string> ReadTransmitFile(const std::filesystem::path& path);

}  // namespace varkona
