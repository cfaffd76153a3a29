#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandId.h"

namespace varkona {

// Where a command's item sits.
enum class MenuId { None, File, Edit, Clear, Mode, Options, View, Channel, Lock, Configure, Help };

// One menu item or key: its command, menu, text and keys (portable key
// names separated by ';'). A null text in a menu is a separator; a text
// starting with '@' marks where another part of the window adds its items.
struct CommandEntry {
    CommandId id;
    MenuId menu;
    const char* text;
    const char* keys;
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
// and what it does.
struct ShortcutLine {
    std::string key;
    std::string action;
};
// Every key of the command table, in table order, one line per key.
std::vector<ShortcutLine> KeyboardShortcuts();

}  // namespace varkona
