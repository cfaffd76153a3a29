#pragma once

#include <span>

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

}  // namespace varkona
