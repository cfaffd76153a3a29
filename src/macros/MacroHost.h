#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/SoundState.h"

namespace varkona {

// The commands a macro tag performs. The host carries them out with the same
// checks as the menu items and keys (transmitting needs a call sign, seek and
// scan only while receiving, and so on).
enum class MacroAction {
    ClearWindow,  // "Clear current window"
    ClearA,       // clear receive window A, then focus the transmit window
    ClearB,       // clear receive window B, then focus the transmit window
    ClearTx,      // clear the transmit window, then focus it
    Receive,      // the receive command
    Transmit,     // the transmit command
    StartScan,
    StopScan,
    SeekLeft,
    SeekRight,
    Tune,  // transmit a tuning carrier
    Bpsk31,
    Bpsk63,
    Qpsk31,
    Fsk31,
    Fsk63,
    Bookmark,      // stop a seek and toggle a bookmark at the receive frequency
    PhaseScope,    // show or hide the phase scope
    SwapTransmit,  // "Swap transmit window"
    SwapCursors,
    Dual,  // toggle dual-channel reception
    SaveQso,
    LogBar,  // show or hide the log bar
    LockTxToggle,
    LockTx,    // lock the transmit frequency when unlocked
    UnlockTx,  // unlock it when locked
    Squelch,   // toggle
    SquelchOn,
    SquelchOff,
    Afc,
    AfcOn,
    AfcOff,
    Snap,
    SnapOn,
    SnapOff,
    Volume,      // the sound level dialog
    BandDialog,  // the band properties dialog
};

// A field of the contact being entered.
enum class QsoValue { Call, Name, Qth, Notes, RstSent, RstReceived };

// What macro expansion reads from and does to the rest of the program. Text
// values are in the transmit alphabet (Latin-1 bytes).
class MacroHost {
public:
    virtual ~MacroHost() = default;

    // The operator's own data.
    virtual std::string MyCall() const = 0;
    virtual std::string MyName() const = 0;
    virtual std::string MyQth() const = 0;
    // "UseCWID" is on and the CW identification text is not empty.
    virtual bool CwIdReady() const = 0;

    virtual std::string Qso(QsoValue field) const = 0;
    // Asks for the RST to send (title "Report to send", prompt "RST to send",
    // "599" preset and selected); nullopt on Cancel.
    virtual std::optional<std::string> AskRstToSend() = 0;
    // Stores the RST sent in the contact, shows it in the log bar and
    // refreshes the copy other programs read.
    virtual void SetRstSent(const std::string& rst) = 0;

    virtual varkona::SoundState SoundState() const = 0;
    // The IMD pane's text when a reading exists.
    virtual std::optional<std::string> ImdText() const = 0;
    // Setting "UTC".
    virtual bool Utc() const = 0;
    virtual std::time_t Now() const = 0;
    // The current local time and date in the desktop's formats.
    virtual std::string LocalTime(std::time_t t) const;
    virtual std::string LocalDate(std::time_t t) const;

    // The names of the band table, in order.
    virtual std::vector<std::string> BandNames() const = 0;
    // Makes band `index` current, refills the log bar's band list and touches
    // the contact.
    virtual void SelectBand(int index) = 0;

    // The "Send File" open dialog; nullopt on Cancel.
    virtual std::optional<std::string> ChooseSendFile() = 0;
    // A warning message box.
    virtual void Warn(const std::string& text, const std::string& caption) = 0;

    // Publishes `command` as the program link's "Command" item.
    virtual void SetLinkCommand(const std::string& command) = 0;

    virtual void Perform(MacroAction action) = 0;
};

}  // namespace varkona
