#pragma once

#include <optional>
#include <string>

#include "app/CommandId.h"
#include "base/FrequencyMode.h"
#include "base/ModemMode.h"
#include "base/SoundState.h"

namespace varkona {

// Where a band scan stands.
enum class ScanState {
    Off,       // no scan
    Scanning,  // moving across the band
    OnSignal,  // stopped on a signal (dwelling, or waiting for its squelch to close)
};

// The state the command rules read, taken from the frame in one go.
struct CommandSnapshot {
    SoundState soundState = SoundState::Receive;
    ModemMode mode = ModemMode::Bpsk31;
    bool inverted = false;
    bool dual = false;
    bool transmitSwapped = false;
    bool txLocked = false;
    bool imd = false;
    bool seeking = false;
    ScanState scanState = ScanState::Off;
    bool showBookmarks = false;
    bool rxLogOpen = false;
    int soundHistorySeconds = 0;
    bool historyExists = false;
    bool afc = false;
    bool squelch = false;
    bool snap = false;
    bool seekAnimation = false;
    bool arrowsForSeek = false;
    bool weakReceiver = false;
    bool phaseScope = false;
    bool utc = false;
    bool flashingTx = false;
    bool showSoundFq = false;
    bool underlineSent = false;
    bool markUnsent = false;
    FrequencyMode freqMode = FrequencyMode::Tone;
    bool selectable[12] = {};  // modes this build can run, by ModeNumber()
};

// How a command's menu item and key stand: enabled, checked (nothing when
// it is not a check item) and, for items whose text changes, the text.
struct CommandState {
    bool enabled = true;
    std::optional<bool> checked;
    std::string text;  // empty: the item keeps its own text
};

// The enable, check and text rule of a command. Commands without a rule
// are always enabled and unchecked.
CommandState CommandRule(CommandId id, const CommandSnapshot& s);

// The mode a mode command selects; nothing for other commands.
std::optional<ModemMode> ModeOfCommand(CommandId id);

}  // namespace varkona
