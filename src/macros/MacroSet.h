#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace varkona {

// The 24 user macros: twelve on F1..F12, twelve on Ctrl+F1..Ctrl+F12. Texts
// are held with real control characters (a line break is CR LF); labels are
// single-line text. Both are UTF-8.
struct MacroSet {
    static constexpr int kKeys = 12;

    std::array<std::string, kKeys> fLabels;
    std::array<std::string, kKeys> fTexts;
    std::array<std::string, kKeys> ctrlLabels;
    std::array<std::string, kKeys> ctrlTexts;

    // The set a new installation starts with.
    static MacroSet Defaults();

    // Macro `key` (1..12) of the F set or, with `ctrl`, of the Ctrl set.
    std::string& Label(bool ctrl, int key) { return (ctrl ? ctrlLabels : fLabels)[Index(key)]; }
    std::string& Text(bool ctrl, int key) { return (ctrl ? ctrlTexts : fTexts)[Index(key)]; }
    const std::string& Label(bool ctrl, int key) const {
        return (ctrl ? ctrlLabels : fLabels)[Index(key)];
    }
    const std::string& Text(bool ctrl, int key) const {
        return (ctrl ? ctrlTexts : fTexts)[Index(key)];
    }

    bool operator==(const MacroSet&) const = default;

private:
    static std::size_t Index(int key) { return static_cast<std::size_t>((key - 1) % kKeys); }
};

// Storage form of a text: every CR becomes "<CR>", then every LF "<LF>", then
// a last character that is a space becomes "<SP>".
std::string EncodeControlTags(std::string_view text);
// Memory form: every "<CR>" becomes CR, then "<LF>" LF, then "<SP>" a space.
std::string DecodeControlTags(std::string_view text);

// The text as the macro editor shows it: a CR LF pair is a line break, a CR
// or an LF on its own the tag "<CR>" or "<LF>", so a round trip through the
// editor changes nothing.
std::string MacroTextForEditor(std::string_view text);
// The editor's text back in memory form: a line break is CR LF and the tags
// typed or shown become their characters.
std::string MacroTextFromEditor(std::string_view shown);

// The settings section the macros live in, and the keys of macro `key`
// (1..12): "F<key>Label"/"F<key>Text", or "AltF<key>..." for the Ctrl set.
inline constexpr const char* kMacroSection = "Text";
std::string MacroLabelKey(bool ctrl, int key);
std::string MacroTextKey(bool ctrl, int key);

// Reads the set from the settings: `read(key, fallback)` returns the stored
// value or the fallback when the key is absent. Texts are decoded.
MacroSet ReadMacroSet(
    const std::function<std::string(const std::string&, const std::string&)>& read);
// Writes macro `key` to the settings after an edit: the label as it is, the
// text in storage form.
void WriteMacro(const std::function<void(const std::string&, const std::string&)>& write, bool ctrl,
                int key, const std::string& label, const std::string& text);

// The menu item for macro `key`: "F&<key>", a tab and the label for keys 1..9,
// "F<key>" and the label for 10..12 ("Ctrl-F..." for the Ctrl set). An '&' in
// the label is doubled so it shows; a tab in it becomes a space.
std::string MacroMenuText(bool ctrl, int key, std::string_view label);

// The text of macro `key`'s button on the macro bar: the key it runs on, a
// space and the label ("F2 CQ"; "^F2 CQ" for the Ctrl set, as the bar's Ctrl
// toggle is marked); only the key when the label is empty. An '&' in the
// label is doubled so it shows; a tab becomes a space.
std::string MacroButtonText(bool ctrl, int key, std::string_view label);

// Macro files (".mac"): 48 lines, label and storage-form text of F1..F12 then
// of Ctrl-F1..Ctrl-F12, each ended by CR LF.
enum class MacroFileResult {
    Ok,
    CannotOpen,    // nothing changed
    ErrorReading,  // the file ended early; the macros read so far were taken
};
// Writes the whole set; false when the file cannot be created.
bool SaveMacroFile(const std::filesystem::path& path, const MacroSet& set);
// Reads a file into `set`. A line ends at LF, a CR before it is dropped; a
// line that is not UTF-8 is taken as Latin-1.
MacroFileResult LoadMacroFile(const std::filesystem::path& path, MacroSet& set);

}  // namespace varkona
