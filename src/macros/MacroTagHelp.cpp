/*
 * Supplies the tag list shown beside the macro editor and takes a chosen line apart again. The
 * lines are plain display text, so the tag is recovered by parsing: TagOfHelpLine cuts it out of
 * the line, and LabelForTag strips its brackets to suggest a label. This works only while each tag
 * line starts with its tag and no separator starts with '<'.
 */
#include "macros/MacroTagHelp.h"

namespace varkona {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& MacroTagHelpLines() {
    // Parentheses are needed here: with braces the string would consist of two characters, not 31
    // dashes. It must also stand before the list that copies it.
    static const std::string kSeparator(31, '-');
    static const std::vector<std::string> kLines = {
        "<MYCALL> - your callsign",
        "<MYNAME> - your name",
        "<MYQTH> - your QTH",
        "<CALL> - callsign of other station",
        "<NAME> - name of other station operator",
        "<QTH> - QTH of other station",
        "<RST> - RST for other station",
        "<MYRST> - your RST",
        "<NOTES> - QSO notes",
        kSeparator,
        "<TX> - start transmission",
        "<RX> - end transmission",
        "<TXTOGGLE> - toggle TX/RX",
        "<RXANDCLEAR> - RX and clear window",
        kSeparator,
        "<CLEARWINDOW> - clear current window",
        "<CLEARA> - clear RX window A",
        "<CLEARB> - clear RX window B",
        "<CLEARTX> - clear TX window",
        "<CWID> - transmit CWID",
        "<CR> - send Carriage Return  symbol",
        "<LF> - send Line Feed symbol",
        "<CRLF> - send both CR and LF",
        "<VER> - insert version number",
        "<TIME> - insert current time",
        "<DATE> - insert current date",
        "<FILE> - insert contents of file",
        kSeparator,
        "<LOGBAR> - view or hide Log bar",
        "<PHASE> - view or hide phase scope",
        "<SQUELCH> - toggle Squelch",
        "<SQUELCHON> - switch Squelch on",
        "<SQUELCHOFF> - switch Squelch off",
        "<AFC> - toggle AFC",
        "<AFCON> - switch AFC on",
        "<AFCOFF> - switch AFC off",
        "<SNAP> - toggle Snap option",
        "<SNAPON> - switch Snap on",
        "<SNAPOFF> - switch Snap off",
        kSeparator,
        "<SEEKLEFT> - seek left",
        "<SEEKRIGHT> - seek right",
        "<VOLUME> - set soundcard volume",
        "<TUNE> - tune your transmitter",
        "<BOOKMARK> - toggle bookmark",
        "<STARTSCAN> - start scan mode",
        "<STOPSCAN> - stop scan mode",
        "<SAVEQSO> - save QSO data",
        "<LOCKTX> - lock TX frequency",
        "<UNLOCKTX> - unlock TX frequency",
        "<LOCKTXTOGGLE> - lock/unlock TX frequency",
        "<SWAP> - swap TX window",
        "<DUAL> - toggle dual channel",
        "<IMD> - IMD measurement",
        kSeparator,
        "<BAND:NNm> - Select band",
        "<QSOCMDDDE:command> - DDE command to ext. program",
    };
    return kLines;
}

// "<CALL> - callsign of other station" gives "<CALL>". Placeholders come along unchanged, so
// "<BAND:NNm> - Select band" gives "<BAND:NNm>", which the user then completes. An empty line is
// turned away before front() is called on it.
std::optional<std::string> TagOfHelpLine(std::string_view line) {
    if (line.empty() || line.front() != '<') {
        return std::nullopt;
    }
    const auto end = line.find('>');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(line.substr(0, end + 1));
}

std::string LabelForTag(std::string_view tag) {
    // With fewer than two characters size() - 2 would wrap around, and substr(1) throws on an
    // empty view. The brackets themselves are not checked; whatever stands first and last is
    // dropped.
    if (tag.size() < 2) {
        return {};
    }
    return std::string(tag.substr(1, tag.size() - 2));
}

}  // namespace varkona
