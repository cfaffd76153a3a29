/*
 * Keeps the program's commands in one constant table of ids, menus, item texts and key names, and
 * answers questions about them. Besides real commands the table holds separators (null text) and
 * '@' rows that mark a place for items added elsewhere; FindCommand and KeyboardShortcuts step
 * over both before they use a text. ChoiceGroupOf and OpensDialog do not read the table: they sort
 * ids with switches of their own and have to be kept in step by hand. PlainCommandText strips a
 * menu text down to words, which KeyboardShortcuts uses for its action column. Nothing here
 * changes at run time, so the functions need no order of calls.
 */
#include "app/CommandTable.h"

#include <algorithm>

namespace varkona {

namespace {

// The hint after a tab is only part of the text, while the last key column alone feeds
// KeyboardShortcuts. So Cut shows Ctrl+X but gets no line in the shortcut list, and Undo shows
// Ctrl+Z but is listed under Alt+Backspace. Rows with MenuId::None have no place in a menu; their
// text serves as the name of the action. Rows with CommandId::None are separators or '@' marks,
// and FindCommand relies on that to find nothing for None.
constexpr CommandEntry kTable[] = {
    {CommandId::Print, MenuId::File, "&Print...\tCtrl+P", "Ctrl+P"},
    {CommandId::PrintPreview, MenuId::File, "Print Pre&view", ""},
    {CommandId::PrintSetup, MenuId::File, "P&rint Setup...", ""},
    {CommandId::None, MenuId::File, nullptr, ""},
    {CommandId::None, MenuId::File, "@log-qso", ""},
    {CommandId::None, MenuId::File, nullptr, ""},
    {CommandId::OpenRxLog, MenuId::File, "&Open RX log file...", ""},
    {CommandId::CloseRxLog, MenuId::File, "Clos&e RX log file", ""},
    {CommandId::SaveLastSeconds, MenuId::File, "Save last seco&nds...", "Ctrl+Alt+Shift+W"},
    {CommandId::None, MenuId::File, nullptr, ""},
    {CommandId::None, MenuId::File, "@log-adif", ""},
    {CommandId::None, MenuId::File, nullptr, ""},
    {CommandId::Exit, MenuId::File, "E&xit", ""},

    {CommandId::Undo, MenuId::Edit, "&Undo\tCtrl+Z", "Alt+Backspace"},
    {CommandId::None, MenuId::Edit, nullptr, ""},
    {CommandId::Cut, MenuId::Edit, "Cu&t\tCtrl+X", ""},
    {CommandId::Copy, MenuId::Edit, "&Copy\tCtrl+C", ""},
    {CommandId::Paste, MenuId::Edit, "&Paste\tCtrl+V", ""},
    {CommandId::InsertEnd, MenuId::Edit, "Inse&rt '\u00ae'", "Alt+End"},
    {CommandId::None, MenuId::Edit, nullptr, ""},

    {CommandId::ClearA, MenuId::Clear, "Clear &A", ""},
    {CommandId::ClearB, MenuId::Clear, "Clear &B", ""},
    {CommandId::ClearTx, MenuId::Clear, "Clear &TX", ""},
    {CommandId::ClearAll, MenuId::Clear, "&Clear All", ""},
    {CommandId::ClearCurrent, MenuId::Clear, "Clear current &window", ""},

    {CommandId::Bpsk31, MenuId::Mode, "&BPSK31", ""},
    {CommandId::Qpsk31, MenuId::Mode, "&QPSK31", ""},
    {CommandId::Fsk31, MenuId::Mode, "&FSK31", ""},
    {CommandId::Fsk63, MenuId::Mode, "FSK&63", ""},
    {CommandId::Bpsk63, MenuId::Mode, "BPSK6&3", ""},
    {CommandId::Pactor, MenuId::Mode, "&PACTOR RX", ""},
    {CommandId::None, MenuId::Mode, nullptr, ""},
    {CommandId::Inverted, MenuId::Mode, "In&verted", ""},
    {CommandId::None, MenuId::Mode, nullptr, ""},
    {CommandId::Tune, MenuId::Mode, "&Tune", ""},
    {CommandId::Imd, MenuId::Mode, "IMD &Measurement", ""},

    {CommandId::Afc, MenuId::Options, "&AFC", ""},
    {CommandId::Snap, MenuId::Options, "S&nap", ""},
    {CommandId::Squelch, MenuId::Options, "S&quelch", "",
     "Shows only text received above the squelch threshold"},
    {CommandId::SquelchThreshold, MenuId::Options, "Squelch threshol&d...", ""},
    {CommandId::None, MenuId::Options, nullptr, ""},
    {CommandId::ContinuousSeek, MenuId::Options, "&Continuous Seek", ""},
    {CommandId::ArrowsForSeek, MenuId::Options, "Arro&ws for Seek", ""},
    {CommandId::None, MenuId::Options, nullptr, ""},
    {CommandId::WeakSignalReceiver, MenuId::Options, "&Weak-signal receiver", ""},
    {CommandId::StartScan, MenuId::Options, "&Start Scan", ""},
    {CommandId::StopScan, MenuId::Options, "St&op Scan", ""},
    {CommandId::ScanProperties, MenuId::Options, "Scan &properties...", ""},

    {CommandId::None, MenuId::View, "@log-bar", ""},
    {CommandId::None, MenuId::View, "@band-activity", ""},
    {CommandId::PhaseScope, MenuId::View, "&Phase scope", ""},
    {CommandId::Bookmarks, MenuId::View, "&Bookmarks", ""},
    {CommandId::StatusBar, MenuId::View, "St&atus Bar", ""},
    {CommandId::Utc, MenuId::View, "&UTC", ""},
    {CommandId::FlashingTx, MenuId::View, "Flashing 'T&X'", ""},
    {CommandId::ShowFrequencies, MenuId::View, "Show &frequencies", ""},
    {CommandId::UnderlineSent, MenuId::View, "Underline sent text", ""},
    {CommandId::MarkUnsent, MenuId::View, "Mark text still to send", ""},

    {CommandId::Rx, MenuId::Channel, "&RX", "", "Receive: listen through the sound card"},
    {CommandId::Tx, MenuId::Channel, "&TX", "", "Transmit the text of the transmit pane"},
    {CommandId::SoundOff, MenuId::Channel, "SB o&ff", "",
     "Sound off: stop receiving and transmitting and let go of the sound card"},
    {CommandId::None, MenuId::Channel, nullptr, ""},
    {CommandId::SingleChannel, MenuId::Channel, "&Single channel mode", ""},
    {CommandId::DualChannel, MenuId::Channel, "&Dual channel mode", ""},
    {CommandId::None, MenuId::Channel, nullptr, ""},
    {CommandId::TransmitA, MenuId::Channel, "Transmit &A", ""},
    {CommandId::TransmitB, MenuId::Channel, "Transmit &B", ""},

    {CommandId::None, MenuId::Channel, nullptr, ""},
    {CommandId::LockTx, MenuId::Channel, "Loc&k TX frequency", ""},
    {CommandId::UnlockTx, MenuId::Channel, "&Unlock TX frequency", ""},

    {CommandId::None, MenuId::Configure, "@personal", ""},
    {CommandId::FirstStart, MenuId::Configure, "First-start &assistant...", ""},
    {CommandId::None, MenuId::Configure, nullptr, ""},
    {CommandId::SoundCard, MenuId::Configure, "Sound ca&rd...", ""},
    {CommandId::None, MenuId::Configure, "@sound-levels", ""},
    {CommandId::WaterfallDrive, MenuId::Configure, "Waterfall dri&ve...", "",
     "The receive level from the sound card: Varkona's level dialog when it controls the "
     "levels, else the desktop's recording mixer"},
    {CommandId::TransmitterDrive, MenuId::Configure, "Tr&ansmitter drive...", "",
     "The transmit level: the desktop's playback mixer"},
    {CommandId::SerialPort, MenuId::Configure, "Serial p&ort...", ""},
    {CommandId::RigAndReporting, MenuId::Configure, "R&ig and reporting...", ""},
    {CommandId::None, MenuId::Configure, "@appearance", ""},
    {CommandId::WaterfallColours, MenuId::Configure, "&Waterfall...", "",
     "The waterfall's colours (Spectrum colors)"},
    {CommandId::Band, MenuId::Configure, "&Band...", ""},
    {CommandId::MarkersDialog, MenuId::Configure, "&Markers...", ""},
    {CommandId::SoundHistory, MenuId::Configure, "Sound &history...", ""},
    {CommandId::FourBandSwitch, MenuId::None, "Four-band switching", "Ctrl+Alt+4"},
    {CommandId::TwoBandSwitch, MenuId::None, "Two-band switching", "Ctrl+Alt+2"},
    {CommandId::DisplaySoundFq, MenuId::None, "Display sound frequency", ""},
    {CommandId::StartPlusSoundFq, MenuId::None, "Start + sound frequency", ""},
    {CommandId::StartMinusSoundFq, MenuId::None, "Start - sound frequency", ""},

    {CommandId::UserGuide, MenuId::Help, "&User guide", ""},
    {CommandId::KeyboardShortcuts, MenuId::Help, "&Keyboard shortcuts", ""},
    {CommandId::None, MenuId::Help, nullptr, ""},
    {CommandId::About, MenuId::Help, "&About Varkona...", ""},

    {CommandId::ToggleTxRx, MenuId::None, "TX/RX", "Alt+X;Pause"},
    {CommandId::Escape, MenuId::None, "Receive", "Esc"},
    {CommandId::FocusNext, MenuId::None, "Next pane", "Tab"},
    {CommandId::FocusPrevious, MenuId::None, "Previous pane", "Shift+Backtab;Backtab"},
    {CommandId::SwapCursors, MenuId::None, "Swap cursors", "Ctrl+Shift+S"},
    {CommandId::TransmitSwap, MenuId::None, "Swap transmit channel", ""},
    {CommandId::TxLockToggle, MenuId::None, "Lock TX frequency", ""},
    {CommandId::SecondChannelLayout, MenuId::None, "Second RX channel", ""},
    {CommandId::SingleChannelCommand, MenuId::None, "Single channel", ""},
    {CommandId::NudgeDown1, MenuId::None, "Down 1 Hz", "Alt+Left;Alt+Shift+Left"},
    {CommandId::NudgeUp1, MenuId::None, "Up 1 Hz", "Alt+Right;Alt+Shift+Right"},
    {CommandId::NudgeDown10, MenuId::None, "Down 10 Hz", "Ctrl+Left;Ctrl+Shift+Left"},
    {CommandId::NudgeUp10, MenuId::None, "Up 10 Hz", "Ctrl+Right;Ctrl+Shift+Right"},
    {CommandId::SeekLeft, MenuId::None, "Seek left from the cursor", ""},
    {CommandId::SeekRight, MenuId::None, "Seek right from the cursor", ""},
    {CommandId::StopSeek, MenuId::None, "Stop Seek", ""},
    {CommandId::TuningIndicatorBar, MenuId::None, "Tuning indicator bar", ""},
};

}  // namespace

// The span views static storage, so it and pointers into it stay valid for the whole run. It
// includes separators, so a caller has to test text for null before reading it.
std::span<const CommandEntry> CommandTable() {
    return kTable;
}

// Groups go by what excludes what, not by menu: Inverted, Tune and Imd share the Mode menu with
// the modes but can be combined with one, so they fall through to None. Key-only relatives such as
// TransmitSwap and ToggleTxRx get None as well.
ChoiceGroup ChoiceGroupOf(CommandId id) {
    switch (id) {
        case CommandId::Bpsk31:
        case CommandId::Qpsk31:
        case CommandId::Fsk31:
        case CommandId::Fsk63:
        case CommandId::Bpsk63:
        case CommandId::Pactor:
            return ChoiceGroup::Mode;
        case CommandId::SingleChannel:
        case CommandId::DualChannel:
            return ChoiceGroup::Channels;
        case CommandId::TransmitA:
        case CommandId::TransmitB:
            return ChoiceGroup::TransmitSide;
        case CommandId::Rx:
        case CommandId::Tx:
        case CommandId::SoundOff:
            return ChoiceGroup::SoundState;
        // A new mode or channel command belongs to no group until it is added to a case above.
        default:
            return ChoiceGroup::None;
    }
}

// The answer comes from this list and not from the "..." in a text, because some of the ids, such
// as PersonalData and Font, have no row in kTable. A new dialog command therefore needs its case
// here as well as the dots in its text.
bool OpensDialog(CommandId id) {
    switch (id) {
        case CommandId::Print:
        case CommandId::PrintSetup:
        case CommandId::OpenRxLog:
        case CommandId::SaveLastSeconds:
        case CommandId::SquelchThreshold:
        case CommandId::ScanProperties:
        case CommandId::PersonalData:
        case CommandId::FirstStart:
        case CommandId::WaterfallDrive:
        case CommandId::TransmitterDrive:
        case CommandId::SoundCard:
        case CommandId::SerialPort:
        case CommandId::RigAndReporting:
        case CommandId::Font:
        case CommandId::ChannelAFont:
        case CommandId::ChannelBFont:
        case CommandId::ActiveRxBackground:
        case CommandId::PassiveRxBackground:
        case CommandId::TxFont:
        case CommandId::TxBackground:
        case CommandId::WaterfallColours:
        case CommandId::Band:
        case CommandId::MarkersDialog:
        case CommandId::SoundHistory:
        case CommandId::About:
            return true;
        default:
            return false;
    }
}

// Works from the outside in: the key hint goes first, so that the dots stand at the very end when
// they are tested. "&Print...\tCtrl+P" becomes "&Print...", then "Print...", then "Print".
std::string PlainCommandText(std::string_view text) {
    // Without a tab, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\t'));
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds test leaves a lone '&' at the very end as it is, since no character follows
        // for it to mark.
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;  // "&x" shows x; "&&" shows one '&'
        }
        // After a skipped '&' this copies the next character without looking at it again, which is
        // how "&&" yields a single '&'.
        out.push_back(text[i]);
    }
    // The size is tested first because size() - 3 would wrap around for a shorter text. A single
    // "..." is taken off, and a text of nothing but dots becomes empty.
    if (out.size() >= 3 && out.compare(out.size() - 3, 3, "...") == 0) {
        out.resize(out.size() - 3);
    }
    return out;
}

// Splits the key column of each real row at ';' and gives every key a line, merging keys that look
// the same to the operator. "Alt+X;Pause" makes two lines with the action "TX/RX", while
// "Shift+Backtab;Backtab" makes one line, Shift+Tab, whose bound field names both.
std::vector<ShortcutLine> KeyboardShortcuts() {
    // Qt calls Shift+Tab "Backtab" (with or without the Shift it comes
    // with); the list says what the operator presses.
    const auto shown = [](std::string_view key) -> std::string {
        if (key == "Backtab" || key == "Shift+Backtab") {
            return "Shift+Tab";
        }
        return std::string(key);
    };
    std::vector<ShortcutLine> out;
    for (const CommandEntry& e : kTable) {
        // The null test has to come first, as a separator has no first character to read. Rows of
        // MenuId::None are kept, because many keys belong to commands without a menu item.
        if (e.text == nullptr || e.text[0] == '@') {
            continue;
        }
        std::string_view keys(e.keys);
        while (!keys.empty()) {
            // For the last or only key there is no ';', so end is npos and substr takes all that
            // remains.
            const std::size_t end = keys.find(';');
            const std::string_view key = keys.substr(0, end);
            // An empty piece, as a doubled ';' would leave, makes no line.
            if (!key.empty()) {
                const std::string name = shown(key);
                const std::string action = PlainCommandText(e.text);
                // Both key and action have to match, so one key with two different actions keeps
                // two lines. The search runs over the lines built so far, which is cheap for a
                // list this short.
                const auto same = std::find_if(out.begin(), out.end(), [&](const ShortcutLine& l) {
                    return l.key == name && l.action == action;
                });
                if (same != out.end()) {
                    // The bound field collects the table's own key names, not the shown one, so a
                    // line can still be matched against the table.
                    same->bound += ";" + std::string(key);
                } else {
                    out.push_back({name, action, std::string(key)});
                }
            }
            // npos needs its own branch: npos + 1 wraps to 0, substr(0) would return the same keys
            // again and the loop would never end.
            keys = end == std::string_view::npos ? std::string_view() : keys.substr(end + 1);
        }
    }
    return out;
}

// Scans the table and returns the first real row of the id. The result is null for CommandId::None
// and for ids without a row of their own, such as PersonalData, so callers have to check it. The
// pointer leads into the static table and must not be freed.
const CommandEntry* FindCommand(CommandId id) {
    for (const CommandEntry& e : kTable) {
        if (e.id == id && e.text != nullptr && e.text[0] != '@') {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace varkona
