/*
 * Decides, from one snapshot of the program's state, whether a command is enabled, whether it is
 * checked and, for one command, what its text is. CommandRule picks the rule by command and builds
 * the answer through Check or Enable; ModeOfCommand links the six mode commands to their modes.
 * Nothing is stored or changed here, so the answer is only as fresh as the snapshot, and the
 * caller must ask again after a state change.
 */
#include "app/CommandRules.h"

namespace varkona {

namespace {

// For commands that show a mark. The mark and the enabled flag are independent, so a disabled
// command can still appear checked.
CommandState Check(bool checked, bool enabled = true) {
    CommandState c;
    c.checked = checked;
    c.enabled = enabled;
    return c;
}

// For commands without a mark: `checked` and `text` keep the defaults of CommandState.
CommandState Enable(bool enabled) {
    CommandState c;
    c.enabled = enabled;
    return c;
}

}  // namespace

std::optional<ModemMode> ModeOfCommand(CommandId id) {
    switch (id) {
        case CommandId::Bpsk31:
            return ModemMode::Bpsk31;
        case CommandId::Qpsk31:
            return ModemMode::Qpsk31;
        case CommandId::Fsk31:
            return ModemMode::Fsk31;
        case CommandId::Fsk63:
            return ModemMode::Fsk63;
        case CommandId::Pactor:
            return ModemMode::Pactor;
        case CommandId::Bpsk63:
            return ModemMode::Bpsk63;
        // An empty result tells the caller that the command does not select a mode.
        default:
            return std::nullopt;
    }
}

CommandState CommandRule(CommandId id, const CommandSnapshot& s) {
    const bool transmitting = s.soundState == SoundState::Transmit;
    const bool pactor = s.mode == ModemMode::Pactor;
    switch (id) {
        case CommandId::OpenRxLog:
            return Enable(!s.rxLogOpen);
        case CommandId::CloseRxLog:
            return Enable(s.rxLogOpen);
        case CommandId::SaveLastSeconds: {
            // Needs both a length of at least one second and an existing history. The text is set
            // even when the command is disabled, so with 30 it reads "Save last 30 s&econds..."
            // either way.
            CommandState c = Enable(s.soundHistorySeconds >= 1 && s.historyExists);
            c.text = "Save last " + std::to_string(s.soundHistorySeconds) + " s&econds...";
            return c;
        }
        case CommandId::ClearB:
            return Enable(s.dual);
        case CommandId::Bpsk31:
        case CommandId::Qpsk31:
        case CommandId::Fsk31:
        case CommandId::Fsk63:
        case CommandId::Bpsk63:
        case CommandId::Pactor: {
            // Dereferencing is valid because these six labels are exactly the ones ModeOfCommand
            // answers. A mode command added here must be added there too, or an empty optional is
            // dereferenced.
            const ModemMode m = *ModeOfCommand(id);
            // While transmitting all six are disabled, but the current mode keeps its mark.
            // `selectable` is indexed by mode number, not by command identifier.
            return Check(s.mode == m, !transmitting && s.selectable[ModeNumber(m)]);
        }
        case CommandId::Inverted:
            // This leaves Qpsk31, Fsk31 and Fsk63. In the other modes the mark still shows the
            // stored flag.
            return Check(s.inverted, s.mode != ModemMode::Bpsk31 && s.mode != ModemMode::Pactor &&
                                         s.mode != ModemMode::Bpsk63);
        case CommandId::Tune:
            return Enable(!transmitting && s.scanState == ScanState::Off);
        case CommandId::Imd:
            return Check(s.imd, !transmitting);
        case CommandId::Afc:
            return Check(s.afc);
        case CommandId::Snap:
            return Check(s.snap);
        case CommandId::Squelch:
            return Check(s.squelch);
        case CommandId::Rx:
            // Rx, Tx and SoundOff compare the same sound state, so no two are checked together. Rx
            // and SoundOff have no condition, which keeps a way out of transmitting open at any
            // time.
            return Check(s.soundState == SoundState::Receive);
        case CommandId::Tx:
            // Pactor or a scan that is not off disables this command, but the mark still follows
            // the sound state.
            return Check(transmitting, !pactor && s.scanState == ScanState::Off);
        case CommandId::SoundOff:
            return Check(s.soundState == SoundState::Off);
        case CommandId::ContinuousSeek:
            return Check(s.seekAnimation);
        case CommandId::ArrowsForSeek:
            return Check(s.arrowsForSeek);
        case CommandId::WeakSignalReceiver:
            return Check(s.weakReceiver);
        case CommandId::PhaseScope:
            return Check(s.phaseScope, !pactor);
        case CommandId::Utc:
            return Check(s.utc);
        case CommandId::FlashingTx:
            return Check(s.flashingTx);
        case CommandId::ShowFrequencies:
            return Check(s.showSoundFq);
        case CommandId::UnderlineSent:
            return Check(s.underlineSent);
        case CommandId::MarkUnsent:
            // Underline style marks sent text its own way.
            return Check(s.markUnsent, !s.underlineSent);
        case CommandId::SingleChannel:
            return Check(!s.dual, !transmitting);
        case CommandId::DualChannel:
            return Check(s.dual, !transmitting);
        case CommandId::TransmitA:
            // A and B test the same flag in opposite senses, so exactly one is marked, even with a
            // single channel, where both are disabled.
            return Check(!s.transmitSwapped, s.dual && !transmitting);
        case CommandId::TransmitB:
            return Check(s.transmitSwapped, s.dual && !transmitting);
        case CommandId::LockTx:
            return Enable(!s.txLocked);
        case CommandId::UnlockTx:
            return Enable(s.txLocked);
        case CommandId::DisplaySoundFq:
            // This and the next two commands act as one choice: each compares `freqMode` with a
            // different value, so at most one is marked.
            return Check(s.freqMode == FrequencyMode::Tone);
        case CommandId::StartPlusSoundFq:
            return Check(s.freqMode == FrequencyMode::UpperSideband);
        case CommandId::StartMinusSoundFq:
            return Check(s.freqMode == FrequencyMode::LowerSideband);
        case CommandId::SeekLeft:
        case CommandId::SeekRight:
            // A running seek has to be stopped before another can start in either direction;
            // StopSeek is enabled in just that case.
            return Enable(!s.seeking && !pactor);
        case CommandId::StopSeek:
            return Enable(s.seeking);
        case CommandId::StartScan:
            return Enable(s.scanState == ScanState::Off);
        case CommandId::StopScan:
            // Tests for anything but Off, so it is the exact opposite of StartScan, and one of the
            // two is enabled in every scan state.
            return Enable(s.scanState != ScanState::Off);
        case CommandId::Bookmarks:
            return Check(s.showBookmarks);
        // Commands without a rule, such as Print or Exit, get a default CommandState. A new
        // command needs a case only when its state depends on the snapshot.
        default:
            return {};
    }
}

}  // namespace varkona
