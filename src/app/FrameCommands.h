#pragma once

#include <filesystem>
#include <string>

#include "app/CommandId.h"
#include "app/CommandRules.h"
#include "spectrum/BookmarkTable.h"
#include "spectrum/SnapSeek.h"

namespace varkona {

class FrameUi;
class MainFrameLogic;

// The effects of the program's commands on the headless frame: mode and
// channel arrangement, tuning, seek, the receive-side options, the receive log
// and the sound history, band apply, tune, transmit and receive. The window,
// the macros, the program link and the command-line tool all run commands
// through here; the window is told what to redraw through FrameUi.
class FrameCommands {
public:
    FrameCommands(MainFrameLogic& frame, FrameUi& ui);

    // Runs a command that needs nothing but the frame. False for commands
    // the frame does not implement (the window's own: dialogs, focus,
    // clipboard).
    bool Perform(CommandId id);
    // The state every rule reads.
    CommandSnapshot Snapshot() const;
    CommandState State(CommandId id) const { return CommandRule(id, Snapshot()); }

    // --- mode ---
    void SelectMode(ModemMode mode);
    void ToggleInverted();
    void ToggleImd();

    // --- channels ---
    void ToggleDual();
    // Channel B off; a swapped transmit channel moves back to A with its frequency.
    void SingleChannel();
    // Shows the second pane as "SecondRxChannel" says; a seek ends.
    void SecondChannelLayout();
    void ToggleTransmitSwap();
    void ToggleTxLock();
    // The two cursors trade channels; the transmit frequency follows the
    // channel that now transmits.
    void SwapCursors();

    // --- tuning ---
    // Moves the transmit channel by `step` Hz (1 or 10) down or up on the
    // screen (mirrored in lower sideband); `replay` decodes the history again.
    void Nudge(int step, bool down, bool replay);
    // Starts a seek (-1 left, +1 right on screen), or stops a running one.
    void Seek(int direction);
    void StopSeek() { seeker_.Stop(); }
    bool Seeking() const { return seeker_.running(); }
    // One seek step: run once per spectrum line while a seek runs.
    void SeekStep();
    // The spectrum's frequency scale: 0 tone, 1 start + tone, 2 start - tone.
    // The transmit frequency follows (the offset changes sides).
    void SetFreqMode(FrequencyMode freqMode);

    // --- scan ---
    varkona::ScanState ScanState() const { return scanState_; }
    bool Scanning() const { return scanState_ != varkona::ScanState::Off; }
    // Starts (or resumes) scanning toward the right; in transmit, or while a
    // seek runs, only the state is set and the seek stops.
    void StartScan();
    void StopScan();
    // The main timer's part of a scan, run after the squelch step: the
    // dwell countdown of a scan stopped on a signal.
    void ScanTick();
    // The transmit channel's squelch has stayed closed: a waiting scan resumes.
    void ScanSquelchClosed();
    // The line a scan writes into the receive text at a stop (time and/or
    // frequency, each in brackets, between line breaks); empty when both
    // marks are off. `utc` is seconds since the epoch.
    std::string ScanMark(double frequencyHz, long long utc) const;

    // --- bookmarks ---
    BookmarkTable& Bookmarks() { return bookmarks_; }
    const BookmarkTable& Bookmarks() const { return bookmarks_; }
    // Bookkeeping of a tuned frequency (clicks, drags, the AFC); nothing
    // while a seek runs. `forceAuto` adds a bookmark as automatic bookmarks do.
    void NoteFrequency(int hz, bool fromDrag, bool forceAuto = false);
    // The bookmark tag: in receive, removes the bookmark within 60 Hz of
    // channel A or adds one there.
    void ToggleBookmarkAtCursor();
    // Ctrl with a mouse button: removes the bookmark of the tag `slot`, or,
    // off a tag (slot -1), adds one at `hz` (at channel A when `hz` is within
    // 60 Hz of it) or moves the one near there.
    void EditBookmark(int slot, int hz);
    // Tunes `channel` to the bookmark in `slot` as a click does.
    void TuneToBookmark(int slot, int channel, bool replay);
    void ToggleShowBookmarks();

    // --- receive-side options ---
    void ToggleAfc();
    void ToggleSquelch();
    void ToggleSnap();
    void TogglePhaseScope();
    // "SqThreshold" (0..31).
    void SetSquelchThreshold(int threshold);

    // --- files ---
    // Opens the receive log at `path` (relative: in the data folder); false
    // with a message when it cannot be opened.
    bool OpenRxLog(const std::string& path);
    void CloseRxLog();
    // Writes the sound history as a WAV file; 0 or the errno of the failure.
    int SaveLastSeconds(const std::filesystem::path& path);

    // --- bands ---
    // Band apply: the band code on the port lines, the radio's frequency, the
    // log bar's list, the frequency scale; the waterfall starts afresh.
    void BandApply();
    // The log bar's band list chose the entry at `position`.
    void ChooseBand(int position);
    // The four-band (true) or two-band switching key.
    void SwitchBands(bool fourBand);

    // --- transmit and receive ---
    void Transmit();
    void Receive();
    void ToggleTxRx();
    // Escape: receive, and with "ClearOnEsc" the transmit buffer is emptied
    // when it interrupted a transmission.
    void Escape();
    // Sends a carrier until the operator confirms; false when the transmitter
    // was refused.
    bool TuneCarrier();

private:
    void ScanStep(const Seeker::StepContext& ctx, int channel);

    MainFrameLogic& frame_;
    FrameUi& ui_;
    Seeker seeker_;
    BookmarkTable bookmarks_;
    varkona::ScanState scanState_ = varkona::ScanState::Off;
    int dwellTicks_ = 0;
};

}  // namespace varkona
