#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/SoundHistoryAccess.h"
#include "base/SoundState.h"
#include "base/TransferEvent.h"
#include "modem/LogModeTarget.h"
#include "modem/ModemEngineObserver.h"
#include "modem/ModemSettings.h"
#include "modem/ReceiveTextTarget.h"
#include "modem/SpectrumLevelSource.h"
#include "modem/TuneTarget.h"
#include "modem/codec/BpskEncoder.h"
#include "modem/codec/Fsk63Encoder.h"
#include "modem/codec/QpskEncoder.h"
#include "modem/codec/SymbolEncoderAdapter.h"
#include "modem/receive/ReceiveChannel.h"
#include "modem/transmit/Modulator.h"
#include "modem/transmit/Transmitter.h"
#include "modem/transmit/TransmitterListener.h"

namespace varkona {

// The signal-processing core: the current mode, two receive channels (A and
// B), the transmitter, tuning, AFC and squelch. It runs on one thread; every
// call is synchronous.
class ModemEngine : private TransmitterListener {
public:
    // Builds both channels at settings.sampleRate and tunes A to
    // settings.lastFrequency and B 200 Hz above it. The stored mode picks
    // the routers' decoder; SelectMode applies the rest.
    explicit ModemEngine(const ModemSettings& settings = {});
    ModemEngine(const ModemEngine&) = delete;
    ModemEngine& operator=(const ModemEngine&) = delete;

    // Outward connections; each may be null.
    void SetSpectrum(const SpectrumLevelSource* spectrum) { spectrum_ = spectrum; }
    void SetSoundHistory(SoundHistoryAccess* history) { history_ = history; }
    void SetReceiveText(ReceiveTextTarget* views) { views_ = views; }
    void SetLogMode(LogModeTarget* log) { log_ = log; }
    void SetObserver(ModemEngineObserver* observer) { observer_ = observer; }
    void SetTransmitText(TransmitTextSource* source) { transmitter_.SetTextSource(source); }

    // Decodes one block: channel A when mask bit 0 is set, channel B when
    // bit 1 is set and dual mode is on; A always first.
    void ProcessBlock(std::span<const std::int16_t> samples, unsigned mask);

    // Switches the mode (BPSK31, QPSK31, FSK31, FSK63, PACTOR, BPSK63). Any
    // other value is recorded but changes no wiring: nothing is demodulated
    // (FSK31B and FSK63B reach the FSK receivers) and nothing is transmitted.
    void SelectMode(ModemMode mode);
    ModemMode Mode() const { return settings_.mode; }
    static bool IsSelectableMode(ModemMode mode);
    // Status-bar name of a mode ("BPSK", "QPSKi", ..., "?").
    static std::string_view ModeName(ModemMode mode, bool inverted);

    // Flips the QPSK sideband sense of the encoder and both decoders.
    void ToggleInverted();
    void SetInverted(bool inverted);
    bool Inverted() const { return settings_.inverted; }

    // Retunes what `target` names: the transmit frequency follows when
    // `channel` is the transmit channel and the transmit frequency is not
    // locked; the channel's receivers move, and `replay` decodes the sound
    // history again at the new frequency.
    void SetChannelFrequency(int channel, float hz, TuneTarget target, bool replay = false);

    // The frequency scale (in lower sideband the transmit offset is
    // subtracted). An unlocked transmit frequency follows at once.
    void SetFrequencyMode(FrequencyMode freqMode);

    // Where the audio the AFC follows comes from: the live capture, which the spectrum shows
    // (a channel without a signal there is not moved and its estimate is cleared), or the
    // sound history played again, which the spectrum does not show.
    enum class AfcAudio { Live, Replayed };
    // One AFC step for both channels.
    void RunAfc(AfcAudio audio = AfcAudio::Live);
    // One squelch step for both channels (once per 300 ms timer tick).
    void UpdateSquelch();
    // Moves decoded text into the receive views (gated by the squelch; the
    // echo of sent text and the line breaks always go through).
    void TransferDecodedText(TransferEvent event);
    // The text `channel` decodes from now on starts a new line in its view,
    // after what it decoded so far (a transmission starts or ends, the band
    // changes). Retunes mark it themselves.
    void MarkLineBreak(int channel);

    // Chooses the receiver of the PSK modes (BPSK31, BPSK63, QPSK31) for both channels:
    // the fixed-point one or the weak-signal one. Kept in Settings().pskReceiver.
    void SetPskReceiver(PskReceiverKind kind);
    PskReceiverKind PskReceiver() const { return settings_.pskReceiver; }

    // Re-initialises every demodulator and the modulator for a new rate.
    void SetSampleRate(int hz);
    int SampleRate() const { return settings_.sampleRate; }

    // signalQuality of channel `channel` for the current mode (32 when the
    // mode has none).
    int SignalQuality(int channel) const;

    // Channel arrangement and flags.
    void SetDual(bool dual) { settings_.dual = dual; }
    bool Dual() const { return settings_.dual; }
    void SetTransmitSwapped(bool swapped) { transmitSwapped_ = swapped; }
    bool TransmitSwapped() const { return transmitSwapped_; }
    void SetCursorsSwapped(bool swapped) { cursorsSwapped_ = swapped; }
    bool CursorsSwapped() const { return cursorsSwapped_; }
    int TransmitChannel() const { return (transmitSwapped_ != cursorsSwapped_) ? 1 : 0; }
    // Toggles the transmit-frequency lock; unlocking moves the transmit
    // frequency to the transmit channel.
    void ToggleTxLock();
    bool TxLocked() const { return txLocked_; }
    void SetTextHoldTicks(int ticks) { textHoldTicks_ = ticks; }
    int TextHoldTicks() const { return textHoldTicks_; }
    void SetImdActive(bool active);
    bool ImdActive() const { return imdActive_; }
    // While transmitting the squelch never holds text back.
    void SetSoundState(SoundState state) { soundState_ = state; }

    // Settings changed by the operator (AFC, squelch, offset, CW id, ...);
    // SetCwId also updates the transmitter.
    ModemSettings& Settings() { return settings_; }
    const ModemSettings& Settings() const { return settings_; }
    void SetCwId(bool useCwId, std::string cwId, int fastCwId);

    ReceiveChannel& Channel(int index) { return *channels_[index & 1]; }
    const ReceiveChannel& Channel(int index) const { return *channels_[index & 1]; }
    Transmitter& GetTransmitter() { return transmitter_; }
    Modulator& GetModulator() { return modulator_; }
    // The encoder of a transmitting mode, null for modes that cannot send.
    SymbolEncoder* EncoderFor(ModemMode mode);

private:
    void CharacterSent(std::uint8_t code) override;
    void CwIdStarted(std::string_view text) override;
    void SetTransmitFrequencyFrom(double channelHz);
    // Hands one channel's waiting text to `view`, marks and all; received
    // text only when `showReceived`; everything shown goes to the receive
    // log too when `log`.
    void HandOverText(const ReceiveChannel& ch, int view, bool showReceived, bool log);

    ModemSettings settings_;
    const SpectrumLevelSource* spectrum_ = nullptr;
    SoundHistoryAccess* history_ = nullptr;
    ReceiveTextTarget* views_ = nullptr;
    LogModeTarget* log_ = nullptr;
    ModemEngineObserver* observer_ = nullptr;

    Modulator modulator_;
    BpskEncoder bpskEncoder_;
    QpskEncoder qpskEncoder_;
    SymbolEncoderAdapter<QpskEncoder> qpskSymbols_{qpskEncoder_};
    Fsk63Encoder fsk63Encoder_;
    SymbolEncoderAdapter<Fsk63Encoder> fsk63Symbols_{fsk63Encoder_};
    Transmitter transmitter_{modulator_};
    std::array<std::unique_ptr<ReceiveChannel>, 2> channels_;

    bool transmitSwapped_ = false;
    bool cursorsSwapped_ = false;
    bool txLocked_ = false;
    int textHoldTicks_ = 0;
    bool imdActive_ = false;
    SoundState soundState_ = SoundState::Receive;
};

}  // namespace varkona
