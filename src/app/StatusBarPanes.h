#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "app/CommandId.h"
#include "base/ModemMode.h"
#include "base/SoundState.h"

namespace varkona {

// The status bar's panes, left to right.
enum StatusPaneIndex : int {
    kPaneMessage = 0,
    kPaneTx,
    kPaneRx,
    kPaneSwap,
    kPaneImd,
    kPaneSquelch,
    kPaneAfc,
    kPaneSnap,
    kPaneMode,
    kPaneDate,
    kPaneTime,
    kStatusPaneCount
};

// What the status bar shows, read from the frame on every timer tick.
struct StatusInputs {
    SoundState soundState = SoundState::Off;
    bool transmitSwapped = false;
    bool cursorsSwapped = false;
    bool txLocked = false;
    double channelFrequency[2] = {1000.0, 1000.0};  // channels A and B, Hz
    double lastFq = 1000.0;                         // the transmit frequency, Hz
    bool showSoundFq = false;
    bool flashingTx = false;
    bool squelch = false;
    bool afc = false;
    bool snap = false;
    bool utc = false;
    ModemMode mode = ModemMode::Bpsk31;
    bool invQpsk = false;
    bool weakReceiver = false;  // the weak-signal PSK receiver is chosen
    bool dual = false;          // "SecondRxChannel"
    bool alwaysShowImd = false;
    bool squelchOpen[2] = {false, false};
    double imd = 0.0;            // measured IMD level i, dB (>= 0)
    double signalToNoise = 0.0;  // reference level r, dB
    bool imdHold = false;
    int imdBusy = 0;  // ticks left of the IMD busy countdown
    std::string call;
    std::string name;
    bool qsoUnsaved = false;
    std::uint64_t tick = 0;  // main-timer tick counter
    std::time_t now = 0;
};

// Colours the panes draw with. `Text` is the bar's own text colour (black on
// a light desktop); the others are fixed.
enum class PaneInk { Text, Grey, Red, DarkGreen, DarkBlue, DarkRed };

// The glyph at the left of the TX and RX panes.
enum class PaneGlyph { None, Padlock, Chevron, Diamond };

// One pane as the bar shows it.
struct PaneLook {
    std::string sample;       // the text whose width (in the bar's font) sizes the pane
    int extraWidth = 0;       // pixels added to the sample's width for the glyph
    std::string text;         // what the pane shows
    bool textVisible = true;  // false on the dark half of the flashing TX text
    bool checked = false;     // drawn raised
    bool ownerDrawn = false;  // drawn by the bar (glyphs, coloured text)
    PaneInk ink = PaneInk::Text;
    PaneGlyph glyph = PaneGlyph::None;
    PaneInk glyphInk = PaneInk::Grey;
};

using StatusPanes = std::array<PaneLook, kStatusPaneCount>;

// The channel whose frequency and squelch the RX and Sq panes show: A when
// transmitSwapped equals cursorsSwapped, else B.
int ActiveChannel(const StatusInputs& in);

// All eleven panes for one tick.
StatusPanes ComputeStatusPanes(const StatusInputs& in);

// The message pane: empty without a call sign, else "* " while unsaved, the
// call sign and " (name)" when a name is set.
std::string MessagePaneText(const std::string& call, const std::string& name, bool unsaved);

// The IMD pane: "IMD:" unless the busy countdown runs, the reading is always
// shown or it is held; then "IMD: %4.0f dB" of -imd when the products stand
// at least 3 dB above the noise, else "IMD: <%4.0f dB".
std::string ImdPaneText(const StatusInputs& in);

// Status-bar name of a mode ("BPSK", "QPSKi", "PACTOR", ..., "?"), with
// " weak" after a PSK mode the weak-signal receiver decodes.
std::string ModePaneText(ModemMode mode, bool invQpsk, bool weakReceiver = false);

// Whether the PSK receiver choice (standard or weak-signal) applies to `mode`.
bool UsesPskReceiver(ModemMode mode);

// Date and time panes in the user's locale: "%x " and "%H:%M:%S z " in UTC
// when `utc`, else "%x " and "%X " in local time.
std::string DatePaneText(std::time_t now, bool utc);
std::string TimePaneText(std::time_t now, bool utc);

// Command identifiers the bar performs (the same numbers as the menus).
// What a left click on a pane does: a command, inverting the IMD hold flag,
// or nothing.
struct PaneClick {
    int command = 0;  // 0: none
    bool toggleImdHold = false;
};
PaneClick LeftClickAction(int pane, const StatusInputs& in);

// One item of the right-click menu; command 0 is a separator.
struct StatusMenuItem {
    int command = 0;
    std::string text;  // with '&' before the mnemonic
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};
std::vector<StatusMenuItem> StatusMenuItems(const StatusInputs& in);

}  // namespace varkona
