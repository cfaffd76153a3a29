#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modem/ModemSettings.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/codec/Decoder.h"
#include "modem/codec/Fsk63Decoder.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/receive/ChannelTextSink.h"
#include "modem/receive/DecoderRouter.h"
#include "modem/receive/Demodulator.h"
#include "modem/receive/FskDemodulator.h"
#include "modem/receive/PactorReceiver.h"
#include "modem/receive/PskDemodulator.h"
#include "modem/receive/WeakPskReceiver.h"

namespace varkona {

// One receive channel (index 0 = A, 1 = B): a demodulator per receive path,
// the decoders, the router that forwards symbols to the decoder of the current
// mode, and the text decoded but not yet shown. Every receiver lives as long
// as the channel; a mode change only changes which one is fed.
//
// The per-mode wiring sits in the *For(mode) functions; a mode without a
// receiver there gets nothing (no demodulator runs, the router keeps its
// decoder).
class ReceiveChannel {
public:
    ReceiveChannel(int index, int sampleRate);
    ReceiveChannel(const ReceiveChannel&) = delete;
    ReceiveChannel& operator=(const ReceiveChannel&) = delete;

    int Index() const { return index_; }

    // The demodulator fed in `mode`, or null when the mode has none.
    Demodulator* DemodulatorFor(ModemMode mode);
    // The decoder the router uses in `mode`, or null to leave it unchanged.
    Decoder* DecoderFor(ModemMode mode);
    // The signal quality (0..31) of `mode`'s receive path; 32 for modes
    // without one.
    int SignalQuality(ModemMode mode) const;

    // The AFC's offset source of `mode` with its scale (units per hertz
    // times the gain reference); false when the mode is not corrected.
    bool AfcOffset(ModemMode mode, std::int32_t& offset, double& scale) const;
    void SetAfcOffset(ModemMode mode, std::int32_t offset);

    // Feeds samples to `mode`'s demodulator.
    void Process(ModemMode mode, const std::int16_t* samples, std::size_t count);

    // Tunes every receiver of the channel to `hz` (the frequency itself is
    // kept in channelFrequency by the engine).
    void TuneReceivers(double hz);
    // Tunes the receivers the AFC moves (all but the PACTOR receiver).
    void TuneAfcReceivers(double hz);
    // Clears the offset estimates that a retune makes stale.
    void ClearOffsetEstimates();
    // The channel moved to another signal: every receiver forgets the signal quality it
    // measured, and the weak-signal receiver what it learned of the last signal (carrier,
    // symbol clock, levels), so the new one is judged on its own from its first symbols.
    void ForgetSignal();
    void SetSampleRate(int hz);
    void SetPskBaud(double baud);
    void SetInverted(bool inverted);

    // Selects the decoder of `mode` for the router, when the mode has one.
    void RouteFor(ModemMode mode);

    // Which receiver serves the PSK modes (0, 1 and 11). Switching to the weak-signal
    // receiver starts it afresh.
    void SetPskReceiver(PskReceiverKind kind);
    PskReceiverKind PskReceiver() const { return pskReceiver_; }

    DecoderRouter& Router() { return router_; }
    PskDemodulator& Psk() { return psk_; }
    WeakPskReceiver& WeakPsk() { return weak_; }
    BpskDecoder& Bpsk() { return bpsk_; }
    QpskDecoder& Qpsk() { return qpsk_; }
    FskDemodulator& Fsk31() { return fsk31_; }
    FskDemodulator& Fsk63() { return fsk63_; }
    PactorReceiver& Pactor() { return pactor_; }

    // Decoded characters not yet shown (any byte, 0 included, in order).
    std::string decodedText;
    // Marks in decodedText, as offsets in ascending order: where the
    // transmitter's echo runs ([first, second)) and where the view is to
    // start a new line (before the character at the offset).
    std::vector<std::pair<std::size_t, std::size_t>> sentRuns;
    std::vector<std::size_t> lineBreaks;

    // Appends the echo of a character this station sent.
    void AddSentCharacter(std::uint8_t code);
    // The text decoded from here on starts a new line in the view.
    void MarkLineBreak();
    // Empties the text waiting for the view, marks included.
    void ClearText();
    float channelFrequency = 0.0f;
    bool squelchOpen = false;
    int squelchHold = 0;

private:
    int index_;
    ChannelTextSink sink_;
    BpskDecoder bpsk_;
    QpskDecoder qpsk_;
    DecoderRouter router_;
    PskDemodulator psk_;
    FskDemodulator fsk31_;
    FskDemodulator fsk63_;
    Fsk63Decoder fsk63Decoder_;
    PactorReceiver pactor_;
    WeakPskReceiver weak_;
    PskReceiverKind pskReceiver_ = PskReceiverKind::Standard;
};

}  // namespace varkona
