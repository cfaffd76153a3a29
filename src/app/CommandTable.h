#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandId.h"

namespace varkona {

// Where a command's item sits. Clear is a submenu at the end of Edit.
enum class MenuId { None, File, Edit, Clear, Mode, Options, View, Channel, Configure, Help };

// One menu item or key: its command, menu, text and keys (portable key
// names separated by ';'). A null text in a menu is a separator; a text
// starting with '@' marks where another part of the window adds its items.
// tip: what the item does, in words, where its text alone does not say.
struct CommandEntry {
    CommandId id;
    MenuId menu;
    const char* text;
    const char* keys;
    const char* tip = nullptr;
};

// Every command with an item or a key, in menu order.
std::span<const CommandEntry> CommandTable();

// The entry of a command (null when it has none).
const CommandEntry* FindCommand(CommandId id);

// One-of-many choices: the items of a group are radio items, exactly one checked.
enum class ChoiceGroup { None, Mode, Channels, TransmitSide, SoundState };
ChoiceGroup ChoiceGroupOf(CommandId id);

// Commands whose item opens a dialog (or another program's window) where the
// operator decides before anything happens; their texts end in "...".
bool OpensDialog(CommandId id);

// An item's text as lists show it: no '&' mnemonics ("&&" stays one '&'),
// no key hint after a tab, no trailing "...".
std::string PlainCommandText(std::string_view text);

// One line of the keyboard-shortcut list: a key in portable form ("Ctrl+P")
// as the operator presses it, what it does, and the table keys the line
// stands for (';'-separated: Shift+Tab stands for "Shift+Backtab;Backtab").
struct ShortcutLine {
    std::string key;
    std::string action;
    std::string bound;
};
// Every key of the command table, in table order, one line per key and
// action.
std::vector<ShortcutLine> KeyboardShortcuts();

}  // namespace varkona
