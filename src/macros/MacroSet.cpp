/*
 * Builds the starting set of macros and moves macros between memory, the editor, the settings and
 * macro files. In memory a text holds real control characters; EncodeControlTags gives it a
 * single-line form that settings and files can store, and DecodeControlTags undoes that on
 * reading. Settings go through caller-supplied read and write functions keyed by MacroLabelKey and
 * MacroTextKey, while files rely purely on line order, F set first. The menu and button texts are
 * built from the label alone.
 */
#include "macros/MacroSet.h"

#include "base/AirText.h"

#include <fstream>

#include "macros/MacroExpander.h"

namespace varkona {

MacroSet MacroSet::Defaults() {
    MacroSet s;
    // Labels and texts are paired by position: entry 0 belongs to F1, entry 11 to F12, so both
    // lists must be reordered together.
    s.fLabels = {"Call 1", "CQ",   "Call 3", "Call", "BTU", "Signoff",
                 "File",   "Swap", "T/R",    "Mark", "<<",  ">>"};
    // The calls and answers key the transmitter, and every macro that ends an
    // over returns to receive once its text is out. "Call" only starts an over
    // in the buffer: "BTU" sends it and hands over.
    s.fTexts = {"<TX><CALL> DE <MYCALL> K <RX>",
                "<TX>CQ CQ CQ DE <MYCALL> pse K <RX>",
                "<TX><CALL> <CALL> <CALL> DE <MYCALL> <MYCALL> <MYCALL> K <RX>",
                "<CALL> DE <MYCALL>  ",
                "<TX>BTU <CALL> DE <MYCALL> K <RX>",
                "<TX>73 <CALL> DE <MYCALL> SK<CWID><RX>",
                "<FILE>",
                "<SWAP>",
                "<TXTOGGLE>",
                "<BOOKMARK>",
                "<SEEKLEFT>",
                "<SEEKRIGHT>"};
    // Ctrl-F5 to Ctrl-F8 and Ctrl-F12 start empty; the empty strings hold their places so that
    // "Time" stays on Ctrl-F9.
    s.ctrlLabels = {"80m", "20m", "15m", "10m", "", "", "", "", "Time", "Date", "CW ID", ""};
    s.ctrlTexts = {"<BAND:80m>", "<BAND:20m>", "<BAND:15m>", "<BAND:10m>", "",       "",
                   "",           "",           "<TIME>",     "<DATE>",     "<CWID>", ""};
    return s;
}

std::string MacroTextForEditor(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The pair has to be tested before the single characters, or each line break would show as
        // both tags. For example "a", CR LF, "b", CR gives "a", a line break, "b<CR>".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back('\n');
            ++i;
        } else if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The input must separate lines with a bare LF, since an LF that already follows a CR would gain a
// second CR. Encoding turns the breaks into tags, and decoding then resolves these together with
// the tags that were typed.
std::string MacroTextFromEditor(std::string_view shown) {
    return DecodeControlTags(EncodeControlTags(ReplaceAll(shown, "\n", "\r\n")));
}

// The result has no line break, which the line-based macro file depends on. Only the last space is
// replaced, as that is enough to keep the text from ending in one: "K" and two spaces becomes "K",
// a space and "<SP>".
std::string EncodeControlTags(std::string_view text) {
    std::string s = ReplaceAll(ReplaceAll(text, "\r", "<CR>"), "\n", "<LF>");
    if (!s.empty() && s.back() == ' ') {
        s.replace(s.size() - 1, 1, "<SP>");
    }
    return s;
}

// "<SP>" is decoded wherever it stands, not only at the end where encoding writes it. "<CRLF>"
// matches none of the three and stays in the text as a tag.
std::string DecodeControlTags(std::string_view text) {
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "<CR>", "\r"), "<LF>", "\n"), "<SP>", " ");
}

std::string MacroLabelKey(bool ctrl, int key) {
    return (ctrl ? "AltF" : "F") + std::to_string(key) + "Label";
}

std::string MacroTextKey(bool ctrl, int key) {
    return (ctrl ? "AltF" : "F") + std::to_string(key) + "Text";
}

MacroSet ReadMacroSet(
    const std::function<std::string(const std::string&, const std::string&)>& read) {
    const MacroSet defaults = MacroSet::Defaults();
    MacroSet set;
    for (const bool ctrl : {false, true}) {
        for (int key = 1; key <= MacroSet::kKeys; ++key) {
            set.Label(ctrl, key) = read(MacroLabelKey(ctrl, key), defaults.Label(ctrl, key));
            // The default is encoded before it is offered as the fallback because whatever comes
            // back, stored or default, is decoded the same way.
            set.Text(ctrl, key) = DecodeControlTags(
                read(MacroTextKey(ctrl, key), EncodeControlTags(defaults.Text(ctrl, key))));
        }
    }
    return set;
}

void WriteMacro(const std::function<void(const std::string&, const std::string&)>& write, bool ctrl,
                int key, const std::string& label, const std::string& text) {
    write(MacroLabelKey(ctrl, key), label);
    write(MacroTextKey(ctrl, key), EncodeControlTags(text));
}

std::string MacroMenuText(bool ctrl, int key, std::string_view label) {
    std::string text = ctrl ? "Ctrl-F" : "F";
    // From key 10 on, an '&' would mark the digit 1 and clash with the mnemonic of key 1.
    if (key <= 9) {
        text += '&';
    }
    text += std::to_string(key);
    text += '\t';
    // The first tab separates key and label in the menu item, so a tab inside the label must not
    // survive.
    text += ReplaceAll(ReplaceAll(label, "&", "&&"), "\t", " ");
    return text;
}

std::string MacroButtonText(bool ctrl, int key, std::string_view label) {
    std::string text = ctrl ? "^F" : "F";
    text += std::to_string(key);
    if (!label.empty()) {
        text += ' ';
        text += ReplaceAll(ReplaceAll(label, "&", "&&"), "\t", " ");
    }
    return text;
}

bool SaveMacroFile(const std::filesystem::path& path, const MacroSet& set) {
    // Binary mode keeps the written CR LF as it is on platforms that translate line ends. A label
    // must not contain a line break, or every later line would be read into the wrong slot.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    for (const bool ctrl : {false, true}) {
        for (int key = 1; key <= MacroSet::kKeys; ++key) {
            out << set.Label(ctrl, key) << "\r\n"
                << EncodeControlTags(set.Text(ctrl, key)) << "\r\n";
        }
    }
    // Flushing first lets a write error that was still buffered show in the stream state, so the
    // result also covers a failed write.
    out.flush();
    return static_cast<bool>(out);
}

MacroFileResult LoadMacroFile(const std::filesystem::path& path, MacroSet& set) {
    std::error_code ec;
    // On some systems a directory opens as a stream and fails only at the first read, which would
    // be reported as ErrorReading.
    if (std::filesystem::is_directory(path, ec)) {
        return MacroFileResult::CannotOpen;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return MacroFileResult::CannotOpen;
    }
    auto readLine = [&in](std::string& line) {
        if (!std::getline(in, line)) {
            return false;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line = IsValidUtf8(line) ? line : AirToUtf8(line);
        return true;
    };
    std::string line;
    for (const bool ctrl : {false, true}) {
        for (int key = 1; key <= MacroSet::kKeys; ++key) {
            if (!readLine(line)) {
                return MacroFileResult::ErrorReading;
            }
            // The set is filled in place. With a file of three lines F1 is replaced, F2 gets its
            // new label but keeps its old text, and the rest is untouched. Lines after the last
            // macro are not read.
            set.Label(ctrl, key) = line;
            if (!readLine(line)) {
                return MacroFileResult::ErrorReading;
            }
            set.Text(ctrl, key) = DecodeControlTags(line);
        }
    }
    return MacroFileResult::Ok;
}

}  // namespace varkona
