/*
 * Carries out the main window's commands by changing the modem, the sound engine or the settings
 * and then telling the window what to redraw. Perform leads from a command id to the method that
 * does the work, and Snapshot gathers the state that the enable and check rules read. Seek and
 * scan share one seeker and scanState_: Seek starts the movement, SeekStep advances it, and
 * ScanTick or ScanSquelchClosed sends a scan on after a stop. Methods that move channels or change
 * their roles generally end the scan and refuse to act during a transmission.
 */
#include "app/FrameCommands.h"

#include "app/FrameOtherPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/Bands.h"
#include "app/FrameOtherPrograms.h"
#include "app/FramePeripherals.h"
#include "app/FrameUi.h"
#include "app/MainFrameLogic.h"
#include "app/StatusBarPanes.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "banddecoder/BandActivity.h"
#include "modem/ModemEngine.h"
#include "spectrum/LevelHistory.h"
#include "textwin/RxLog.h"

namespace varkona {

namespace {

// Main-timer ticks (0.3 s) a scan stop waits for the station's squelch to open.
constexpr int kStopSquelchHoldTicks = 8;

}  // namespace

FrameCommands::FrameCommands(MainFrameLogic& frame, FrameUi& ui) : frame_(frame), ui_(ui) {}

// True means that the id is handled here, not that anything changed: a method may still refuse, as
// ToggleDual does while transmitting. False leaves the command to the caller, as for printing or
// the dialogs.
bool FrameCommands::Perform(CommandId id) {
    MainSettings& s = frame_.Settings();
    // Serves the settings that need no more than a fresh status bar. The parameter is a reference,
    // so the stored setting itself flips.
    auto toggle = [this](SettingBool& v) {
        v = !v;
        ui_.UpdateStatusBar();
    };
    // The mode commands are taken out first and therefore have no case below.
    if (const auto mode = ModeOfCommand(id)) {
        SelectMode(*mode);
        return true;
    }
    switch (id) {
        case CommandId::CloseRxLog:
            CloseRxLog();
            return true;
        case CommandId::Inverted:
            ToggleInverted();
            return true;
        case CommandId::Tune:
            TuneCarrier();
            return true;
        case CommandId::Imd:
            ToggleImd();
            return true;
        case CommandId::Afc:
            ToggleAfc();
            return true;
        case CommandId::Snap:
            ToggleSnap();
            return true;
        case CommandId::Squelch:
            ToggleSquelch();
            return true;
        case CommandId::Rx:
            Receive();
            return true;
        case CommandId::Tx:
            Transmit();
            return true;
        case CommandId::SoundOff:
            seeker_.Stop();
            frame_.Sound().SoundOff();
            return true;
        case CommandId::ContinuousSeek:
            toggle(s.seekAnimation);
            return true;
        case CommandId::ArrowsForSeek:
            toggle(s.arrowsForSeek);
            return true;
        // The kind of receiver is kept by the modem engine and not in the settings, so the toggle
        // helper does not fit.
        case CommandId::WeakSignalReceiver: {
            ModemEngine& m = frame_.Modem();
            m.SetPskReceiver(m.PskReceiver() == PskReceiverKind::Weak ? PskReceiverKind::Standard
                                                                      : PskReceiverKind::Weak);
            ui_.UpdateStatusBar();
            return true;
        }
        case CommandId::PhaseScope:
            TogglePhaseScope();
            return true;
        case CommandId::Utc:
            toggle(s.utc);
            return true;
        case CommandId::FlashingTx:
            toggle(s.flashingTx);
            return true;
        case CommandId::ShowFrequencies:
            toggle(s.showSoundFq);
            return true;
        case CommandId::UnderlineSent:
            // The setting has the opposite sense of the menu item: underlining is on when
            // simpleTxEdit is off. Snapshot inverts it in the same way.
            s.simpleTxEdit = !s.simpleTxEdit;
            ui_.TransmitStyleChanged(!s.simpleTxEdit);
            return true;
        case CommandId::MarkUnsent:
            s.markUnsent = !s.markUnsent;
            ui_.TransmitMarkChanged(s.markUnsent);
            return true;
        // Both ids flip the mode and do not set a particular one. SingleChannelCommand below is
        // the one that leads to a single channel from either state.
        case CommandId::SingleChannel:
        case CommandId::DualChannel:
            ToggleDual();
            return true;
        // All three flip the transmitting side, whichever side the id names.
        case CommandId::TransmitA:
        case CommandId::TransmitB:
        case CommandId::TransmitSwap:
            ToggleTransmitSwap();
            return true;
        case CommandId::LockTx:
        case CommandId::UnlockTx:
        case CommandId::TxLockToggle:
            ToggleTxLock();
            return true;
        case CommandId::FourBandSwitch:
            SwitchBands(true);
            return true;
        case CommandId::TwoBandSwitch:
            SwitchBands(false);
            return true;
        case CommandId::DisplaySoundFq:
            SetFreqMode(FrequencyMode::Tone);
            return true;
        case CommandId::StartPlusSoundFq:
            SetFreqMode(FrequencyMode::UpperSideband);
            return true;
        case CommandId::StartMinusSoundFq:
            SetFreqMode(FrequencyMode::LowerSideband);
            return true;
        case CommandId::ToggleTxRx:
            ToggleTxRx();
            return true;
        case CommandId::Escape:
            Escape();
            return true;
        case CommandId::SwapCursors:
            SwapCursors();
            return true;
        case CommandId::SecondChannelLayout:
            SecondChannelLayout();
            return true;
        case CommandId::SingleChannelCommand:
            SingleChannel();
            return true;
        case CommandId::NudgeDown1:
        case CommandId::NudgeUp1:
        case CommandId::NudgeDown10:
        case CommandId::NudgeUp10: {
            // Two independent questions about the id give step and direction: NudgeUp10 is ten and
            // not down, so it calls Nudge(10, false, false).
            const bool ten = id == CommandId::NudgeDown10 || id == CommandId::NudgeUp10;
            const bool down = id == CommandId::NudgeDown1 || id == CommandId::NudgeDown10;
            Nudge(ten ? 10 : 1, down, false);
            return true;
        }
        case CommandId::SeekLeft:
            // With the scan off, SeekStep moves by the plain seek and not by the scan rules. If
            // the seeker still runs, the Seek call below stops it and does not start a new one.
            scanState_ = varkona::ScanState::Off;
            Seek(-1);
            return true;
        case CommandId::SeekRight:
            scanState_ = varkona::ScanState::Off;
            Seek(+1);
            return true;
        case CommandId::StopSeek:
            scanState_ = varkona::ScanState::Off;
            StopSeek();
            return true;
        case CommandId::StartScan:
            StartScan();
            return true;
        case CommandId::StopScan:
            StopScan();
            return true;
        case CommandId::Bookmarks:
            ToggleShowBookmarks();
            return true;
        default:
            return false;
    }
}

// Collects live values and changes nothing. AFC, squelch and the frequency mode come from the
// modem's own settings, most other options from the main settings.
CommandSnapshot FrameCommands::Snapshot() const {
    MainFrameLogic& f = frame_;
    const ModemEngine& m = f.Modem();
    const MainSettings& s = f.Settings();
    CommandSnapshot c;
    c.soundState = f.SoundState();
    c.mode = m.Mode();
    c.inverted = m.Inverted();
    c.dual = m.Dual();
    c.transmitSwapped = m.TransmitSwapped();
    c.txLocked = m.TxLocked();
    c.imd = m.ImdActive();
    c.seeking = seeker_.running();
    c.scanState = scanState_;
    c.showBookmarks = s.showBookMarks;
    c.rxLogOpen = s.rxLogOpen;
    c.soundHistorySeconds = s.soundHistory;
    c.historyExists = f.History().Exists();
    c.afc = m.Settings().afc;
    c.squelch = m.Settings().squelch;
    c.snap = s.snap;
    c.seekAnimation = s.seekAnimation;
    c.arrowsForSeek = s.arrowsForSeek;
    c.weakReceiver = m.PskReceiver() == PskReceiverKind::Weak;
    c.phaseScope = s.phaseScope;
    c.utc = s.utc;
    c.flashingTx = s.flashingTx;
    c.showSoundFq = s.showSoundFq;
    c.underlineSent = !s.simpleTxEdit;
    c.markUnsent = s.markUnsent;
    c.freqMode = m.Settings().frequencyMode;
    // The bound has to equal the size of CommandSnapshot::selectable, whose index is the mode
    // number.
    for (int number = 0; number < 12; ++number) {
        c.selectable[number] = ModemEngine::IsSelectableMode(ModeFromNumber(number));
    }
    return c;
}

// --- mode ---

void FrameCommands::SelectMode(ModemMode mode) {
    // A mode that cannot run is ignored without a message, and the current mode and scan stay as
    // they are.
    if (!ModemEngine::IsSelectableMode(mode)) {
        return;
    }
    if (mode == ModemMode::Pactor) {
        StopScan();  // PACTOR has no seek
    }
    frame_.Modem().SelectMode(mode);  // the frame's observer records the mode
    ui_.OptionsChanged();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleInverted() {
    frame_.Modem().ToggleInverted();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleImd() {
    if (frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    // The new state is worked out before ToggleDual can touch anything.
    const bool on = !m.ImdActive();
    // The measurement needs both channels, so switching it on brings dual mode with it. Switching
    // it off leaves dual mode on.
    if (on && !m.Dual()) {
        ToggleDual();
    }
    m.SetImdActive(on);
    ui_.InvalidateWaterfall();
}

// --- channels ---

void FrameCommands::ToggleDual() {
    if (frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    const bool dual = !m.Dual();
    m.SetDual(dual);
    // Cleared before the layout is applied, so a cursor swap does not carry over into the new
    // channel mode.
    m.SetCursorsSwapped(false);
    if (!dual) {
        // The measurement cannot outlast the second channel that ToggleImd switches on for it.
        m.SetImdActive(false);
        SingleChannel();
    }
    SecondChannelLayout();
    ui_.UpdateStatusBar();
}

// Leaves channel 0 as the receiving and transmitting channel. When channel 1 was transmitting, the
// two frequencies change places, so the operator stays on the station being worked: with 1000 Hz
// on channel 0 and 1500 Hz on channel 1, channel 0 ends at 1500 Hz.
void FrameCommands::SingleChannel() {
    if (frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    m.SetDual(false);
    if (m.TransmitSwapped()) {
        // Both frequencies are read before either is set, otherwise the exchange would lose one of
        // them.
        const double a = m.Channel(0).channelFrequency;
        const double b = m.Channel(1).channelFrequency;
        m.SetChannelFrequency(1, static_cast<float>(a), TuneTarget::Receive);
        // The transmit side goes back before channel 0 is tuned, because that tuning carries the
        // transmit frequency with it.
        m.SetTransmitSwapped(false);
        m.SetChannelFrequency(0, static_cast<float>(b), TuneTarget::Both);
    }
    m.SetTransmitSwapped(false);
    ui_.TransmitSideChanged(true);
    SecondChannelLayout();
}

void FrameCommands::SecondChannelLayout() {
    // The channels move or change roles: a seek or a scan ends here.
    StopScan();
    ModemEngine& m = frame_.Modem();
    if (m.CursorsSwapped()) {
        m.SetCursorsSwapped(false);
        // Asked only after the swap is undone, since undoing it can change which channel
        // transmits. Tuning the channel to its own frequency then brings the transmit frequency
        // into line.
        const int tx = m.TransmitChannel();
        m.SetChannelFrequency(tx, m.Channel(tx).channelFrequency, TuneTarget::Transmit);
    }
    ui_.ApplySecondChannelLayout();
    ui_.InvalidateWaterfall();
}

void FrameCommands::ToggleTransmitSwap() {
    // Stands before the refusals, so a scan ends even when the sides are not exchanged.
    StopScan();
    ModemEngine& m = frame_.Modem();
    if (frame_.SoundState() == SoundState::Transmit || !m.Dual()) {
        return;
    }
    m.SetTransmitSwapped(!m.TransmitSwapped());
    ui_.TransmitSideChanged(false);
    // Has to follow SetTransmitSwapped, so that the frequency comes from the side that transmits
    // from now on.
    const int tx = m.TransmitChannel();
    m.SetChannelFrequency(tx, m.Channel(tx).channelFrequency, TuneTarget::Transmit);
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleTxLock() {
    frame_.Modem().ToggleTxLock();
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

void FrameCommands::SwapCursors() {
    ModemEngine& m = frame_.Modem();
    // Here the refusals come first, so a swap that is not possible leaves a running scan alone.
    if (!m.Dual() || frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    StopScan();
    m.SetCursorsSwapped(!m.CursorsSwapped());
    // The channel that now transmits carries the transmit frequency.
    const int tx = m.TransmitChannel();
    m.SetChannelFrequency(tx, m.Channel(tx).channelFrequency, TuneTarget::Transmit);
    ui_.SwapReceiveViews();
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

// --- tuning ---

void FrameCommands::Nudge(int step, bool down, bool replay) {
    // Retuning would move the signal on the air, so a nudge is ignored during a transmission.
    if (frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    const int channel = m.TransmitChannel();
    const double f = m.Channel(channel).channelFrequency;
    const bool lsb = m.Settings().frequencyMode == FrequencyMode::LowerSideband;
    // On the lower sideband the radio frequency falls as the tone rises, so the direction is
    // reversed there: 10 Hz down from a 1000 Hz tone gives 1010 Hz, elsewhere 990 Hz. The tone
    // stays between 50 and 5000 Hz.
    const double g = (down != lsb) ? std::max(f - step, 50.0) : std::min(f + step, 5000.0);
    // The fraction is cut off after the step, so 1000.7 Hz goes up by 1 to 1001 Hz.
    m.SetChannelFrequency(channel, static_cast<float>(std::trunc(g)), TuneTarget::Both, replay);
    // A bookmark within reach follows the station, as after a drag.
    NoteFrequency(static_cast<int>(std::trunc(g)), true);
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

void FrameCommands::Seek(int direction) {
    if (frame_.Modem().Mode() == ModemMode::Pactor) {
        return;
    }
    // A second call while the seeker runs acts as a stop, whatever its direction. Outside receive
    // nothing starts either.
    if (seeker_.running() || frame_.SoundState() != SoundState::Receive) {
        seeker_.Stop();
        return;
    }
    const int tx = frame_.Modem().TransmitChannel();
    seeker_.Start(direction, frame_.ChannelFrequency(tx), frame_.SampleRate());
    ui_.InvalidateWaterfall();
}

// Does one step of a running seek or scan and returns at once when there is none. The context is
// filled anew for each step, so changes to the mode, snap or speed settings take effect on the
// way.
void FrameCommands::SeekStep() {
    if (!seeker_.running()) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    const MainSettings& s = frame_.Settings();
    Seeker::StepContext ctx;
    ctx.history = &frame_.Levels();
    ctx.sampleRate = frame_.SampleRate();
    ctx.freqMode = m.Settings().frequencyMode;
    ctx.clientWidth = kSpectrumBins;
    ctx.continuous = s.seekAnimation;
    ctx.animationSpeed = s.animationSpeed;
    ctx.bpsk63 = m.Mode() == ModemMode::Bpsk63;
    ctx.snapOn = s.snap;
    const int channel = m.TransmitChannel();
    // What the channel decoded on its way across is not shown: it is dropped
    // here and held back from the view between the steps.
    m.Channel(channel).ClearText();
    // The larger value wins, so a longer hold, such as the one ScanStep sets at a stop, is not cut
    // short.
    m.SetTextHoldTicks(std::max(m.TextHoldTicks(), 2));
    // scanState_ alone tells a scan from a seek by hand, as both use the same seeker.
    if (scanState_ != varkona::ScanState::Off) {
        ScanStep(ctx, channel);
        return;
    }
    seeker_.Step(ctx, [&](double hz) {
        m.SetChannelFrequency(channel, static_cast<float>(hz), TuneTarget::Both);
    });
    ui_.ChannelFrequenciesChanged();
}

// --- scan ---

void FrameCommands::StartScan() {
    // Set before the seeker starts, so that its first step already follows the scan path.
    scanState_ = varkona::ScanState::Scanning;
    Seek(+1);  // stops instead while a seek runs or out of receive
}

// Also ends a seek by hand, because the seeker is shared. Other methods call it without asking
// whether anything runs.
void FrameCommands::StopScan() {
    scanState_ = varkona::ScanState::Off;
    seeker_.Stop();
    ui_.InvalidateWaterfall();
}

void FrameCommands::ScanStep(const Seeker::StepContext& ctx, int channel) {
    // While the scan rests on a signal the channel must not move.
    if (scanState_ != varkona::ScanState::Scanning) {
        return;
    }
    ModemEngine& m = frame_.Modem();
    const MainSettings& s = frame_.Settings();
    ReceiveChannel& ch = m.Channel(channel);
    // The callback tunes the channel for each place the scan visits; the returned value is set
    // only when the scan has found a station to stop on.
    const auto found = seeker_.ScanStep(ctx, [&](double hz) {
        m.SetChannelFrequency(channel, static_cast<float>(hz), TuneTarget::Both);
        // A new place starts with a closed squelch and a signal quality of its own.
        ch.ForgetSignal();
        ch.squelchOpen = false;
        ch.squelchHold = 4;
    });
    if (found) {
        // The receivers judge the station afresh from where the scan stops, nothing of the
        // way there (also before a replay of the sound history).
        ch.ForgetSignal();
        m.SetChannelFrequency(channel, static_cast<float>(*found), TuneTarget::Both,
                              s.scanSoundHistory);
        // The station gets a little longer than a step to show its signal quality: a
        // receiver that starts afresh needs a quality period or two.
        ch.squelchHold = kStopSquelchHoldTicks;
        // Scan type 0 ends the scan at the first station. Any other type waits in OnSignal, from
        // where ScanTick or ScanSquelchClosed resumes it.
        scanState_ = s.scanType != 0 ? varkona::ScanState::OnSignal : varkona::ScanState::Off;
        // Keeps text back for longer than the two ticks used between steps.
        m.SetTextHoldTicks(6);
        if (s.scanMarkTime || s.scanMarkFq) {
            // Old text goes first, so the mark stands at the head of what the station sends.
            ch.ClearText();
            ch.decodedText =
                ScanMark(ch.channelFrequency, static_cast<long long>(std::time(nullptr)));
        }
        // Converts seconds to ticks of 0.3 s. Multiplying first keeps the precision: 5 seconds
        // give 50 / 3 = 16 ticks, while 10 / 3 taken first would give 15.
        dwellTicks_ = s.scanDwell * 10 / 3;
    }
    ui_.ChannelFrequenciesChanged();
}

// Builds a line of its own for the receive text, with time, frequency or both as the settings ask,
// and nothing when both are off. On the upper sideband with a band start of 14070 kHz, a tone of
// 1000 Hz at 14:05:09 UTC gives "[14:05:09z][  14071.000 kHz]".
std::string FrameCommands::ScanMark(double frequencyHz, long long utc) const {
    const MainSettings& s = frame_.Settings();
    if (!s.scanMarkTime && !s.scanMarkFq) {
        return {};
    }
    std::string mark = "\r\n";
    char buf[64];
    if (s.scanMarkTime) {
        const std::time_t t = static_cast<std::time_t>(utc);
        std::tm tm{};
        // gmtime_r fills the local struct and so shares no static buffer with other callers; the
        // result is UTC, hence the z.
        gmtime_r(&t, &tm);
        std::strftime(buf, sizeof buf, "[%H:%M:%Sz]", &tm);
        mark += buf;
    }
    if (s.scanMarkFq) {
        const FrequencyMode freqMode = frame_.Modem().Settings().frequencyMode;
        const double start = frame_.Peripherals().BandStartKhz();
        // The tone is in Hz and the band start in kHz, so the tone is divided by 1000. It is added
        // on the upper and subtracted on the lower sideband; otherwise the bare tone is shown.
        if (freqMode == FrequencyMode::UpperSideband) {
            std::snprintf(buf, sizeof buf, "[%11.3f kHz]", frequencyHz / 1000.0 + start);
        } else if (freqMode == FrequencyMode::LowerSideband) {
            std::snprintf(buf, sizeof buf, "[%11.3f kHz]", start - frequencyHz / 1000.0);
        } else {
            std::snprintf(buf, sizeof buf, "[%4.0f Hz]", frequencyHz);
        }
        mark += buf;
    }
    return mark + "\r\n";
}

void FrameCommands::ScanTick() {
    // Only scan type 1 moves on by time; other types wait for the squelch to close.
    if (scanState_ != varkona::ScanState::OnSignal || frame_.Settings().scanType != 1) {
        return;
    }
    // The guard keeps the count from going below zero: a dwell of 0 resumes at the next tick, one
    // of 16 at the sixteenth.
    if (dwellTicks_ != 0) {
        --dwellTicks_;
    }
    if (dwellTicks_ == 0) {
        StartScan();
    }
}

void FrameCommands::ScanSquelchClosed() {
    // A squelch that closes while the scan is moving means nothing. The scan type is not asked, so
    // a type 1 scan moves on at whichever comes first, the closed squelch or the end of the dwell.
    if (scanState_ == varkona::ScanState::OnSignal) {
        StartScan();
    }
}

// --- bookmarks ---

void FrameCommands::NoteFrequency(int hz, bool fromDrag, bool forceAuto) {
    // Frequencies passed on the way must not leave or move bookmarks.
    if (seeker_.running()) {
        return;
    }
    // forceAuto stands in for the automatic bookmark setting, so EditBookmark can ask for a
    // bookmark while that setting is off.
    bookmarks_.NoteFrequency(hz, fromDrag, forceAuto || frame_.Settings().autoBookMarks);
    ui_.InvalidateWaterfall();
}

void FrameCommands::ToggleBookmarkAtCursor() {
    if (frame_.SoundState() != SoundState::Receive) {
        return;
    }
    StopScan();
    // Rounds to the nearest whole Hz, as bookmarks are kept in whole numbers.
    const int a = static_cast<int>(std::lround(frame_.Modem().Channel(0).channelFrequency));
    bookmarks_.Toggle(a);
    ui_.InvalidateWaterfall();
}

void FrameCommands::EditBookmark(int slot, int hz) {
    if (frame_.SoundState() != SoundState::Receive && !frame_.Modem().ImdActive()) {
        return;
    }
    // A slot of 0 or more names an existing bookmark, which is removed; a negative slot asks for a
    // new one at hz.
    if (slot >= 0) {
        bookmarks_.Remove(slot);
    } else {
        const int a = static_cast<int>(frame_.Modem().Channel(0).channelFrequency);
        // A place closer than kNearHz to channel 0 takes that channel's own frequency, so a rough
        // aim still marks the station exactly.
        NoteFrequency(std::abs(hz - a) >= BookmarkTable::kNearHz ? hz : a, false, true);
    }
    ui_.InvalidateWaterfall();
}

void FrameCommands::TuneToBookmark(int slot, int channel, bool replay) {
    if (slot < 0 || slot >= BookmarkTable::kSlots || frame_.SoundState() == SoundState::Transmit) {
        return;
    }
    const BookmarkTable::Slot& b = bookmarks_.Slots()[static_cast<std::size_t>(slot)];
    // A negative number marks an empty slot, which has no frequency to tune to.
    if (b.number < 0) {
        return;
    }
    bookmarks_.SetLastUsed(slot);
    frame_.Modem().SetChannelFrequency(channel, static_cast<float>(b.frequency), TuneTarget::Both,
                                       replay);
    ui_.ChannelFrequenciesChanged();
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleShowBookmarks() {
    auto& v = frame_.Settings().showBookMarks;
    v = !v;
    ui_.InvalidateWaterfall();
}

void FrameCommands::SetFreqMode(FrequencyMode freqMode) {
    ModemEngine& m = frame_.Modem();
    m.SetFrequencyMode(freqMode);
    ui_.InvalidateWaterfall();
    ui_.UpdateStatusBar();
}

// --- receive-side options ---

void FrameCommands::ToggleAfc() {
    // Has to be a reference: a copy would flip and leave the modem's option unchanged.
    auto& m = frame_.Modem().Settings();
    m.afc = !m.afc;
    ui_.OptionsChanged();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleSquelch() {
    auto& m = frame_.Modem().Settings();
    m.squelch = !m.squelch;
    ui_.OptionsChanged();
    ui_.UpdateStatusBar();
}

void FrameCommands::ToggleSnap() {
    auto& v = frame_.Settings().snap;
    v = !v;
    ui_.OptionsChanged();
    ui_.UpdateStatusBar();
}

void FrameCommands::TogglePhaseScope() {
    auto& v = frame_.Settings().phaseScope;
    v = !v;
    ui_.InvalidateWaterfall();
}

void FrameCommands::SetSquelchThreshold(int threshold) {
    // Values outside 0 to 31 are pulled to the nearer end and not refused, so 40 becomes 31.
    frame_.Modem().Settings().squelchThreshold = std::clamp(threshold, 0, 31);
}

// --- files ---

bool FrameCommands::OpenRxLog(const std::string& path) {
    MainSettings& s = frame_.Settings();
    if (!frame_.ReceiveLog().Open(frame_.ReceiveLogPath(path).string())) {
        ui_.ShowMessage("Cannot open " + path, "", MessageIcon::Exclamation);
        // A failed open also clears the remembered state, so the settings do not claim a log that
        // is not there.
        s.rxLogOpen = false;
        s.rxLogFile = std::string();
        return false;
    }
    s.rxLogOpen = true;
    // Keeps the path as given and not the one resolved by ReceiveLogPath, so it is resolved again
    // at the next open.
    s.rxLogFile = path;
    return true;
}

void FrameCommands::CloseRxLog() {
    // Buffered text is written out while the file is still open. The file name stays in the
    // settings; only the open mark is cleared.
    frame_.ReceiveLog().Flush();
    frame_.ReceiveLog().Close();
    frame_.Settings().rxLogOpen = false;
}

int FrameCommands::SaveLastSeconds(const std::filesystem::path& path) {
    return frame_.History().SaveWav(path.string());
}

// --- bands ---

void FrameCommands::BandApply() {
    // Without a band to apply, the band list and frequency mode stay as they are, but the line
    // breaks and the waterfall reset below still happen.
    if (const auto band = frame_.Peripherals().ApplyBand()) {
        ui_.BandApplied(band->listNames, band->position);
        SetFreqMode(band->freqMode);
    }
    // Text decoded on the new band starts on its own line.
    frame_.Modem().MarkLineBreak(0);
    frame_.Modem().MarkLineBreak(1);
    ui_.ResetWaterfall();
}

void FrameCommands::ChooseBand(int position) {
    MainSettings& s = frame_.Settings();
    // The place in the list depends on the four-band setting, so it is translated to a band index,
    // which has to be stored before BandApply runs.
    s.bandIndex = BandIndexAtPosition(s.fourband, position);
    BandApply();
    seeker_.Stop();
    ui_.BandChanged();
    frame_.OtherPrograms().BandChanged();
}

void FrameCommands::SwitchBands(bool fourBand) {
    MainSettings& s = frame_.Settings();
    // Both values are taken together and written back together, since the meaning of the index
    // depends on the four-band setting.
    const BandSwitchState state{s.fourband, s.bandIndex};
    const BandSwitchState next =
        fourBand ? ToggleFourBandSwitch(state) : ToggleTwoBandSwitch(state);
    s.fourband = next.fourband;
    s.bandIndex = next.bandIndex;
    BandApply();
}

// --- transmit and receive ---

void FrameCommands::Transmit() {
    // A scan refuses the transmission and goes on (the sound engine asks).
    if (!Scanning()) {
        seeker_.Stop();
    }
    frame_.Sound().Transmit();
}

void FrameCommands::Receive() {
    StopScan();
    frame_.Sound().Receive();
}

void FrameCommands::ToggleTxRx() {
    // While receiving during a scan the seeker is left alone, for the reason given in Transmit. In
    // the other direction, back to receive, it is stopped.
    if (frame_.SoundState() == SoundState::Transmit || !Scanning()) {
        seeker_.Stop();
    }
    frame_.Sound().Toggle();
}

void FrameCommands::Escape() {
    // Tested before Receive, which ends the transmission and with it this condition. Esc while
    // receiving leaves the transmit text alone.
    if (frame_.SoundState() == SoundState::Transmit && frame_.Settings().clearOnEsc) {
        ui_.ClearTransmitBuffer();
    }
    Receive();
}

// Sends a bare carrier while the message is open, which relies on ShowMessage returning only after
// the operator has answered. Returns false when already transmitting or when the transmission was
// refused.
bool FrameCommands::TuneCarrier() {
    if (frame_.SoundState() == SoundState::Transmit) {
        return false;
    }
    Transmitter& t = frame_.Modem().GetTransmitter();
    // Set before the transmission starts, so that it begins as a carrier and not with text from
    // the transmit pane.
    t.SetTune(true);
    Transmit();
    // Transmit reports no result, so the sound state shows whether it went through. The tune mark
    // has to be taken back here, or the next normal transmission would be a carrier.
    if (frame_.SoundState() != SoundState::Transmit) {  // refused (no call sign yet)
        t.SetTune(false);
        return false;
    }
    ui_.ShowMessage("Tune your transmitter, then press OK.", "Tune TX", MessageIcon::Exclamation);
    // The transmission ends before the tune mark is cleared, so no text follows the carrier on the
    // air.
    Receive();
    t.SetTune(false);
    return true;
}

}  // namespace varkona
