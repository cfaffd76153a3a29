/*
 * Checks the command table against the rules that other code derives from it: the mode and choice
 * group of a command, whether it opens a dialog, its plain text and the keyboard shortcut list.
 * The tests walk the whole table, so a new entry is checked without being named here. An entry
 * that breaks a rule is reported by its menu text. The shortcut test compares in both directions,
 * from the list to the table and back.
 */
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/CommandRules.h"

namespace varkona {
namespace {

TEST(CommandTableMenus, EveryModeIsARadioItemOfTheModeMenu) {
    std::set<ModemMode> modes;
    for (const CommandEntry& e : CommandTable()) {
        const auto mode = ModeOfCommand(e.id);
        if (e.text == nullptr || !mode) {
            continue;
        }
        EXPECT_EQ(e.menu, MenuId::Mode) << e.text;
        EXPECT_EQ(ChoiceGroupOf(e.id), ChoiceGroup::Mode) << e.text;
        modes.insert(*mode);
    }
    // Every mode the program can run, FSK63 included, has its item.
    for (const ModemMode m : {ModemMode::Bpsk31, ModemMode::Qpsk31, ModemMode::Fsk31,
                              ModemMode::Fsk63, ModemMode::Bpsk63, ModemMode::Pactor}) {
        // The loop above only judges the entries it finds; this one fails when a mode has no entry
        // at all.
        EXPECT_TRUE(modes.count(m)) << ModeNumber(m);
    }
    // Radio items only where one choice excludes the others; no other item of
    // the Mode menu is one.
    for (const CommandEntry& e : CommandTable()) {
        if (e.menu == MenuId::Mode && e.text != nullptr && !ModeOfCommand(e.id)) {
            EXPECT_EQ(ChoiceGroupOf(e.id), ChoiceGroup::None) << e.text;
        }
    }
}

TEST(CommandTableMenus, DialogItemsEndInAnEllipsisAndOthersDoNot) {
    for (const CommandEntry& e : CommandTable()) {
        if (e.text == nullptr || e.text[0] == '@' || e.menu == MenuId::None) {
            continue;
        }
        // Cuts off the shortcut after the tab. Without a tab, find returns npos and substr keeps
        // the whole text.
        const std::string text = std::string(e.text).substr(0, std::string(e.text).find('\t'));
        const bool ellipsis = text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0;
        EXPECT_EQ(ellipsis, OpensDialog(e.id)) << text;
        // The first pair of dots must begin the ellipsis itself. In "&Print..." both numbers are
        // 6; a fourth dot would move the first pair one place forward and fail, and so would two
        // dots alone.
        EXPECT_EQ(text.find(".."), ellipsis ? text.size() - 3 : std::string::npos) << text;
    }
}

TEST(CommandTableMenus, PlainTexts) {
    // A single & marks the access key and is dropped, a doubled one stands for a real &, and the
    // tab part and the ending dots go.
    const std::pair<const char*, const char*> cases[] = {
        {"&Print...\tCtrl+P", "Print"},          {"Save last seco&nds...", "Save last seconds"},
        {"Inse&rt '\u00ae'", "Insert '\u00ae'"}, {"Flashing 'T&X'", "Flashing 'TX'"},
        {"Rock && roll", "Rock & roll"},         {"TX/RX", "TX/RX"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PlainCommandText(in), out) << in;
    }
}

TEST(CommandTableMenus, ShortcutListHoldsEveryKeyOfTheTableOnceAsPressed) {
    // A multimap, because one key may belong to several actions and each pairing has to be kept.
    std::multimap<std::string, std::string> bound;  // table key -> action
    std::set<std::pair<std::string, std::string>> lines;
    for (const ShortcutLine& l : KeyboardShortcuts()) {
        EXPECT_FALSE(l.key.empty());
        EXPECT_FALSE(l.action.empty()) << l.key;
        EXPECT_EQ(l.action.find('&'), std::string::npos) << l.action;
        EXPECT_EQ(l.key.find("Backtab"), std::string::npos) << l.key;
        EXPECT_TRUE(lines.emplace(l.key, l.action).second) << l.key << " twice";
        std::size_t start = 0;
        while (start < l.bound.size()) {
            // The last key has no semicolon after it; min turns npos into the string's length, so
            // that key is taken too and the next start ends the loop.
            const std::size_t end = std::min(l.bound.find(';', start), l.bound.size());
            bound.emplace(l.bound.substr(start, end - start), l.action);
            start = end + 1;
        }
    }
    std::size_t keys = 0;
    for (const CommandEntry& e : CommandTable()) {
        std::string all = e.keys;
        std::size_t start = 0;
        while (start < all.size()) {
            const std::size_t end = std::min(all.find(';', start), all.size());
            const std::string key = all.substr(start, end - start);
            // Counts each key as often as the table holds it, to match the multimap's size, which
            // counts repeated keys too.
            ++keys;
            bool found = false;
            for (auto [it, last] = bound.equal_range(key); it != last; ++it) {
                // One of the actions listed for this key must be this entry's, compared without
                // access key marks or dots.
                found = found || it->second == PlainCommandText(e.text);
            }
            EXPECT_TRUE(found) << key << " for " << e.text;
            start = end + 1;
        }
    }
    EXPECT_EQ(bound.size(), keys);  // nothing listed that the table does not hold
    EXPECT_TRUE(lines.count({"Shift+Tab", "Previous pane"}));
    EXPECT_TRUE(lines.count({"Pause", "TX/RX"}));
}

}  // namespace
}  // namespace varkona
