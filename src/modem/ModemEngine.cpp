/*
 * Ties two receive channels, the modulator and the transmitter to one set of modem settings. Audio
 * enters through ProcessBlock and collects as text in the channels; UpdateSquelch judges the
 * signal quality, and TransferDecodedText then moves the text to the views, or drops it while the
 * squelch is shut. Characters sent are echoed into the transmit channel, so they take the same
 * path. RunAfc and SetChannelFrequency move the channels, and the transmit frequency follows them
 * only while it is unlocked. The observer, log, views, spectrum and history are optional and
 * tested before use.
 */
#include "modem/ModemEngine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "modem/codec/VaricodeTable.h"

namespace varkona {

namespace {

// The share of the measured offset that one AFC run corrects; the rest stays in the estimate for
// later runs.
constexpr double kAfcGain = 0.3;
// Below this spectrum level at the channel's frequency, live audio does not move the AFC.
constexpr double kAfcMinLevel = 10.0;
// After the last good reading the squelch stays open for four more updates and closes on the
// fifth.
constexpr int kSquelchHoldTicks = 4;

}  // namespace

ModemEngine::ModemEngine(const ModemSettings& settings)
    : settings_(settings), modulator_(settings.sampleRate) {
    VaricodeTable::Build();
    channels_[0] = std::make_unique<ReceiveChannel>(0, settings_.sampleRate);
    channels_[1] = std::make_unique<ReceiveChannel>(1, settings_.sampleRate);
    transmitter_.SetListener(this);
    transmitter_.SetCwId(settings_.useCwId, settings_.cwId, settings_.fastCwId);
    qpskEncoder_.SetInverted(settings_.inverted);
    for (auto& ch : channels_) {
        ch->SetInverted(settings_.inverted);
        ch->RouteFor(settings_.mode);
        ch->SetPskReceiver(settings_.pskReceiver);
    }
    transmitter_.SetMode(settings_.mode);
    SymbolEncoder* encoder = EncoderFor(settings_.mode);
    // EncoderFor returns null for modes such as Pactor; the BPSK encoder stands in, so the
    // transmitter is not handed a null pointer here.
    transmitter_.SetEncoder(encoder != nullptr ? encoder : &bpskEncoder_);
    // Copied first, because tuning the transmit channel overwrites settings_.lastFrequency. A last
    // frequency of 1000 Hz puts channel 0 at 1000 and channel 1 at 1200.
    const double last = settings_.lastFrequency;
    SetChannelFrequency(0, static_cast<float>(last), TuneTarget::Both);
    SetChannelFrequency(1, static_cast<float>(last + 200.0), TuneTarget::Both);
    for (auto& ch : channels_) {
        ch->ClearText();  // nothing was shown yet: no line to break
    }
}

// Fsk31B, Rtty and Mtty have names in ModeName but are not selectable.
bool ModemEngine::IsSelectableMode(ModemMode mode) {
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Qpsk31:
        case ModemMode::Fsk31:
        case ModemMode::Fsk63:
        case ModemMode::Pactor:
        case ModemMode::Bpsk63:
            return true;
        default:
            return false;
    }
}

// Inversion shows only in the QPSK name. The views refer to string literals and stay valid.
std::string_view ModemEngine::ModeName(ModemMode mode, bool inverted) {
    switch (mode) {
        case ModemMode::Bpsk31:
            return "BPSK";
        case ModemMode::Qpsk31:
            return inverted ? "QPSKi" : "QPSK";
        case ModemMode::Fsk31:
            return "FSK31";
        case ModemMode::Fsk31B:
            return "FSK31B";
        case ModemMode::Fsk63:
            return "FSK63";
        case ModemMode::Rtty:
            return "RTTY";
        case ModemMode::Mtty:
            return "MTTY";
        case ModemMode::Pactor:
            return "PACTOR";
        case ModemMode::Bpsk63:
            return "BPSK63";
        default:
            return "?";
    }
}

// Null means that the mode has no encoder here, so callers must check or pass only modes that have
// one. Three modes share the BPSK encoder; their speed and shift are set in the modulator. The
// objects remain owned by the engine.
SymbolEncoder* ModemEngine::EncoderFor(ModemMode mode) {
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Fsk31:
        case ModemMode::Bpsk63:
            return &bpskEncoder_;
        case ModemMode::Qpsk31:
            return &qpskSymbols_;
        case ModemMode::Fsk63:
            return &fsk63Symbols_;
        default:
            return nullptr;
    }
}

// Bit 0 of the mask selects channel 0 and bit 1 channel 1, which also needs dual reception. A mask
// of 3 with dual off therefore feeds channel 0 alone.
void ModemEngine::ProcessBlock(std::span<const std::int16_t> samples, unsigned mask) {
    const ModemMode mode = settings_.mode;
    if ((mask & 1u) != 0) {
        channels_[0]->Process(mode, samples.data(), samples.size());
    }
    if ((mask & 2u) != 0 && settings_.dual) {
        channels_[1]->Process(mode, samples.data(), samples.size());
    }
}

void ModemEngine::SelectMode(ModemMode mode) {
    double shift = 0.0;
    double baud = 0.0;
    // The FSK modes leave this at 0, so the PSK receivers keep the speed of the last PSK mode.
    double pskBaud = 0.0;  // 0: unchanged
    std::string_view logText;
    switch (mode) {
        case ModemMode::Bpsk31:
            shift = 15.625, baud = 31.25, pskBaud = 31.25, logText = "BPSK";
            break;
        case ModemMode::Bpsk63:
            shift = 31.25, baud = 62.5, pskBaud = 62.5, logText = "BPSK63";
            break;
        case ModemMode::Qpsk31:
            shift = 15.625, baud = 31.25, pskBaud = 31.25, logText = "QPSK";
            break;
        case ModemMode::Fsk31:
            shift = 15.625, baud = 31.25, logText = "FSK31";
            break;
        case ModemMode::Fsk63:
            shift = 31.25, baud = 62.5;
            break;
        case ModemMode::Pactor:
            if (observer_ != nullptr) {
                observer_->HidePhaseScope();
            }
            break;
        default:
            break;
    }
    // For Pactor and modes that cannot be selected, the modulator, encoder and routing stay as the
    // previous mode set them, though the mode itself still changes below. Every mode that passes
    // has an encoder, so EncoderFor needs no null check here.
    const bool wired = mode != ModemMode::Pactor && IsSelectableMode(mode);
    if (wired) {
        modulator_.SetShiftAndBaud(shift, baud);
        transmitter_.SetEncoder(EncoderFor(mode));
        for (auto& ch : channels_) {
            ch->RouteFor(mode);
            if (pskBaud > 0.0) {
                ch->SetPskBaud(pskBaud);
            }
        }
    }
    // Stored before the observer is called, so an observer that asks the engine already finds the
    // new mode.
    settings_.mode = mode;
    transmitter_.SetMode(mode);
    if (observer_ != nullptr) {
        observer_->ModeSelected(mode);
    }
    if (!logText.empty() && log_ != nullptr) {
        log_->SetModeText(logText);
    }
}

void ModemEngine::ToggleInverted() {
    SetInverted(!settings_.inverted);
}

// The setting, the QPSK encoder and both receivers change together, so sending and receiving keep
// the same sense.
void ModemEngine::SetInverted(bool inverted) {
    settings_.inverted = inverted;
    qpskEncoder_.SetInverted(inverted);
    for (auto& ch : channels_) {
        ch->SetInverted(inverted);
    }
}

// On lower sideband a higher audio tone is a lower radio frequency, so the offset is subtracted to
// shift the radio signal the same way. With a channel at 1000 Hz and an offset of 200, it sends at
// 800 there and at 1200 otherwise.
void ModemEngine::SetTransmitFrequencyFrom(double channelHz) {
    const double offset = settings_.transmitOffset;
    modulator_.SetFrequency(settings_.frequencyMode == FrequencyMode::LowerSideband
                                ? channelHz - offset
                                : channelHz + offset);
}

// Moves the transmitter, the receivers or both, as the target says. The transmit part applies only
// to the transmit channel and only while unlocked; a target that leaves the receivers alone does
// not touch the channel's own frequency.
void ModemEngine::SetChannelFrequency(int channel, float hz, TuneTarget target, bool replay) {
    // Folds any number to 0 or 1, so the array index is always in range.
    channel &= 1;
    if (MovesTransmit(target) && channel == TransmitChannel() && !txLocked_) {
        settings_.lastFrequency = hz;
        SetTransmitFrequencyFrom(hz);
    }
    if (!MovesReceivers(target)) {
        return;
    }
    ReceiveChannel& ch = *channels_[channel];
    ch.ClearOffsetEstimates();
    // What the channel decodes from here comes from another signal, unless
    // the move was a correction on the same one (a nudge, a click beside it).
    constexpr float kSameSignalHz = 25.0f;
    // Must run before channelFrequency is overwritten, as it measures the size of the move. From
    // 1000 Hz, a move to 1020 keeps the line and the signal state, while a move to 1025 breaks the
    // line and forgets the signal.
    if (std::abs(hz - ch.channelFrequency) >= kSameSignalHz) {
        ch.MarkLineBreak();
        ch.ForgetSignal();
    }
    ch.channelFrequency = hz;
    ch.TuneReceivers(hz);
    // Replay starts after the receivers are tuned, so the kept audio is decoded at the new
    // frequency. The dots on a new line mark where that text begins.
    if (replay && history_ != nullptr && history_->HoldsAudio()) {
        history_->StartReplay(channel);
        ch.decodedText += "\r\n...";
    }
}

void ModemEngine::SetFrequencyMode(FrequencyMode freqMode) {
    settings_.frequencyMode = freqMode;
    // While locked, the transmit frequency stays put; ToggleTxLock applies the new sideband rule
    // on unlocking.
    if (!txLocked_) {
        SetTransmitFrequencyFrom(channels_[TransmitChannel()]->channelFrequency);
    }
}

void ModemEngine::ToggleTxLock() {
    txLocked_ = !txLocked_;
    // On unlocking, the transmitter catches up with its channel. The flag has to be flipped first,
    // since SetChannelFrequency ignores the transmitter while it is locked.
    if (!txLocked_) {
        const int tc = TransmitChannel();
        SetChannelFrequency(tc, channels_[tc]->channelFrequency, TuneTarget::Transmit);
    }
    if (observer_ != nullptr) {
        observer_->ChannelFrequenciesChanged();
    }
}

// Moves each channel a part of the way towards its measured signal. An estimate equal to 10 Hz at
// a channel of 1000 Hz gives 1000 - 0.3 * 10 = 997 Hz. A false from AfcOffset ends the whole run,
// without the call to the observer.
void ModemEngine::RunAfc(AfcAudio audio) {
    const ModemMode mode = settings_.mode;
    if (mode == ModemMode::Pactor) {
        return;
    }
    for (int c = 0; c < 2; ++c) {
        ReceiveChannel& ch = *channels_[c];
        std::int32_t offset = 0;
        double scale = 1.0;
        if (!ch.AfcOffset(mode, offset, scale)) {
            return;
        }
        if (spectrum_ != nullptr && settings_.sampleRate > 0 && audio == AfcAudio::Live) {
            // Held to the spectrum's bins, so no frequency overflows the cast.
            const double at = ch.channelFrequency * 2048.0 / settings_.sampleRate + 0.5;
            const int bin = std::isfinite(at) ? static_cast<int>(std::clamp(at, -1.0, 4096.0)) : -1;
            if (spectrum_->LevelAtBin(bin) < kAfcMinLevel) {
                offset = 0;  // no signal here: forget the estimate, never move
            }
        }
        // Computed after the level check, so an offset zeroed there leaves the frequency as it is.
        double f = ch.channelFrequency - kAfcGain * (offset / scale);
        if (offset != 0 && spectrum_ != nullptr && audio == AfcAudio::Live &&
            (mode == ModemMode::Bpsk31 || mode == ModemMode::Qpsk31 || mode == ModemMode::Bpsk63)) {
            // Beside an idle PSK signal the demodulator hears mostly the nearer of
            // its two tones, and the estimate pulls toward that tone. A step that
            // leaves the signal's centre further behind is not taken; near the
            // centre the AFC tracks freely.
            const bool wide = mode == ModemMode::Bpsk63;
            if (const auto centre = spectrum_->SignalCentre(ch.channelFrequency, wide)) {
                const double before = std::abs(ch.channelFrequency - *centre);
                const double after = std::abs(f - *centre);
                const double freeReach = (wide ? 62.5 : 31.25) / 8.0;
                // The free range is 31.25 / 8, about 3.9 Hz, or about 7.8 for Bpsk63. With the
                // centre at 1000 Hz, a step from 1005 to 1007 is refused, while one from 1001 to
                // 1003 is taken although it also leads away.
                if (after > before && after > freeReach) {
                    offset = 0;
                    f = ch.channelFrequency;
                }
            }
        }
        // Keeps the part not yet corrected: an offset of 100 becomes 70. An offset zeroed above
        // clears the estimate.
        ch.SetAfcOffset(mode, offset - static_cast<std::int32_t>(offset * kAfcGain));
        ch.channelFrequency = static_cast<float>(f);
        // SetChannelFrequency is not used for these steps, as it would clear the estimate just
        // stored.
        ch.TuneAfcReceivers(ch.channelFrequency);
        // The transmitter follows the AFC only with the net setting on; otherwise it stays where
        // the last tuning put it.
        if (c == TransmitChannel() && !txLocked_ && settings_.net) {
            settings_.lastFrequency = ch.channelFrequency;
            SetTransmitFrequencyFrom(ch.channelFrequency);
        }
    }
    if (observer_ != nullptr) {
        observer_->ChannelFrequenciesChanged();
    }
}

// Expects to be called at a steady pace, since both the squelch hold and the text hold count its
// calls. Expired channels are closed first and judged afterwards, so a channel whose signal has
// returned is open again by the end of the same call.
void ModemEngine::UpdateSquelch() {
    if (textHoldTicks_ != 0) {
        --textHoldTicks_;
    }
    for (int c = 0; c < 2; ++c) {
        ReceiveChannel& ch = *channels_[c];
        if (ch.squelchHold != 0) {
            --ch.squelchHold;
        } else {
            ch.squelchOpen = false;
            // The observer is called at each update that finds the hold used up, not only when the
            // squelch changes from open to closed.
            if (c == TransmitChannel() && observer_ != nullptr) {
                observer_->TransmitChannelSquelchClosed();
            }
        }
    }
    for (int c = 0; c < 2; ++c) {
        ReceiveChannel& ch = *channels_[c];
        // The threshold runs 0..31; anything a settings file holds beyond is
        // held there.
        if (SignalQuality(c) >= 31 - std::clamp(settings_.squelchThreshold, 0, 31)) {
            ch.squelchOpen = true;
            ch.squelchHold = kSquelchHoldTicks;
        }
    }
}

// Hands each channel's collected text to the view that shows it, then clears it. Text skipped
// because of a hold or the focus stays in the channel and goes out on a later call, whereas text
// behind a closed squelch is dropped for good.
void ModemEngine::TransferDecodedText(TransferEvent event) {
    const int transmitChannel = TransmitChannel();
    const int transmitView = transmitSwapped_ ? 1 : 0;
    for (int view = 0; view < 2; ++view) {
        // View 0 shows channel 0 and view 1 channel 1; swapped cursors cross them over.
        const int c = (view == 0) == !cursorsSwapped_ ? 0 : 1;
        ReceiveChannel& ch = *channels_[c];
        // A line break without text must still reach the view, so both have to be empty to skip.
        if (ch.decodedText.empty() && ch.lineBreaks.empty()) {
            continue;
        }
        if (textHoldTicks_ != 0) {
            // While the scan settles on a signal only the other channel's
            // view takes text after a capture block.
            const bool otherChannel =
                (view == 0 && transmitChannel == 1) || (view == 1 && transmitChannel == 0);
            if (event == TransferEvent::PlayedBuffer || !otherChannel) {
                continue;
            }
        }
        if (views_ != nullptr && views_->ViewHasFocus(view)) {
            continue;  // held until the focus leaves
        }
        const bool show =
            ch.squelchOpen || !settings_.squelch || soundState_ == SoundState::Transmit;
        if (views_ != nullptr) {
            HandOverText(ch, view, show, view == transmitView);
        }
        ch.ClearText();
    }
}

// Walks the text together with two position lists in ascending order: line breaks, and sent runs
// whose end is exclusive. For "abCDe" with a sent run from 2 to 4 and a break at 4, it appends a
// and b, echoes C and D, breaks the line and appends e; with showReceived false only C, D and the
// break get through. The caller must have checked views_.
void ModemEngine::HandOverText(const ReceiveChannel& ch, int view, bool showReceived, bool log) {
    const std::string& text = ch.decodedText;
    std::size_t run = 0;
    std::size_t brk = 0;
    // A code 0 ends the received text up to the next mark; the operator's
    // echo and the line breaks always reach the view.
    bool received = showReceived;
    // Runs one step past the last character so that a break recorded at the very end is still
    // delivered.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        bool mark = false;
        while (brk < ch.lineBreaks.size() && ch.lineBreaks[brk] <= i) {
            views_->BreakViewLine(view);
            ++brk;
            mark = true;
        }
        if (i == text.size()) {
            break;
        }
        while (run < ch.sentRuns.size() && ch.sentRuns[run].second <= i) {
            ++run;
        }
        const bool sent = run < ch.sentRuns.size() && ch.sentRuns[run].first <= i;
        // A break or the start of a sent run counts as a mark and ends the silence that a code 0
        // began.
        if (mark || (sent && ch.sentRuns[run].first == i)) {
            received = showReceived;
        }
        const auto code = static_cast<std::uint8_t>(text[i]);
        if (sent) {
            views_->AppendSentToView(view, code);
        } else if (code == 0) {
            received = false;
            continue;
        } else if (received) {
            views_->AppendToView(view, code);
        } else {
            continue;
        }
        // Reached only by characters that went to the view, so the receive log holds what was
        // shown there, echoes included.
        if (log) {
            views_->WriteReceiveLog(code);
        }
    }
}

void ModemEngine::MarkLineBreak(int channel) {
    channels_[channel & 1]->MarkLineBreak();
}

void ModemEngine::SetPskReceiver(PskReceiverKind kind) {
    settings_.pskReceiver = kind;
    for (auto& ch : channels_) {
        ch->SetPskReceiver(kind);
    }
}

// The rate is also kept in the settings, where RunAfc uses it to find spectrum bins; it must agree
// with the channels and the modulator.
void ModemEngine::SetSampleRate(int hz) {
    settings_.sampleRate = hz;
    for (auto& ch : channels_) {
        ch->SetSampleRate(hz);
    }
    modulator_.SetSampleRate(hz);
}

int ModemEngine::SignalQuality(int channel) const {
    return channels_[channel & 1]->SignalQuality(settings_.mode);
}

void ModemEngine::SetImdActive(bool active) {
    imdActive_ = active;
    transmitter_.SetImdActive(active);
}

void ModemEngine::SetCwId(bool useCwId, std::string cwId, int fastCwId) {
    settings_.useCwId = useCwId;
    // Copied here before the string is moved into the transmitter below; the other order would
    // store a moved-from string.
    settings_.cwId = cwId;
    settings_.fastCwId = fastCwId;
    transmitter_.SetCwId(useCwId, std::move(cwId), fastCwId);
}

// The transmitter reports each character here, and the channel records it as sent text, which
// HandOverText passes on even with the squelch closed.
void ModemEngine::CharacterSent(std::uint8_t code) {
    channels_[TransmitChannel()]->AddSentCharacter(code);
}

void ModemEngine::CwIdStarted(std::string_view text) {
    // Echoed as sent text, in line with the characters sent before it.
    for (const char b : text) {
        CharacterSent(static_cast<std::uint8_t>(b));
    }
}

}  // namespace varkona
