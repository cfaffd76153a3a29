/*
 * Holds one channel's receivers and decoders and picks among them by mode. Process feeds samples
 * to the demodulator that DemodulatorFor selects; the PSK and FSK ones pass symbols through the
 * shared router to the decoder set by RouteFor, while the PACTOR receiver writes straight into the
 * text. RouteFor therefore has to follow each mode change before more samples are processed. The
 * AFC and quality methods choose their source by mode in the same way, with the weak-signal
 * receiver taking over for PSK when selected.
 */
#include "modem/receive/ReceiveChannel.h"

namespace varkona {

namespace {

// Decoded text waiting for the views is normally a few characters; reserve
// enough that a block never allocates.
constexpr std::size_t kTextReserve = 4096;

// 32-bit angle units per symbol per hertz of error, with the estimate's
// two-thirds settling folded in.
constexpr double kPskAfcScale = 84934656.0;
// The FSK demodulators' centre value per hertz, likewise.
constexpr double kFskAfcScale = 285212672.0;

}  // namespace

// The parts are wired to each other by address, and pactor_ keeps a pointer to decodedText, so the
// channel must stay where it was built for as long as it is used.
ReceiveChannel::ReceiveChannel(int index, int sampleRate)
    : index_(index),
      sink_(decodedText),
      bpsk_(index, &sink_),
      qpsk_(index, &sink_),
      router_(bpsk_),
      psk_(sampleRate),
      fsk31_(FskDemodulator::Kind::Fsk31, sampleRate, index),
      fsk63_(FskDemodulator::Kind::Fsk63, sampleRate, index),
      pactor_(sampleRate, index),
      weak_(index, sampleRate) {
    decodedText.reserve(kTextReserve);
    psk_.SetOutput(&router_);
    fsk31_.SetOutput(&router_);
    fsk63_.SetOutput(&router_);
    fsk63Decoder_.SetOutput(&sink_, index);
    pactor_.SetTextOutput(&decodedText);
    weak_.SetCharacterOutput(&sink_);
    // The channel's map is set by the operator, so the decoder can help the loops.
    weak_.SetDecoderAidedTracking(true);
}

// Runs are half-open ranges of positions in decodedText. Two characters sent at length 10 give
// (10, 11), then (10, 12); a received character in between makes the next one open a new run. The
// position is taken before the text grows.
void ReceiveChannel::AddSentCharacter(std::uint8_t code) {
    const std::size_t at = decodedText.size();
    if (!sentRuns.empty() && sentRuns.back().second == at) {
        ++sentRuns.back().second;
    } else {
        sentRuns.emplace_back(at, at + 1);
    }
    decodedText.push_back(static_cast<char>(code));
}

void ReceiveChannel::MarkLineBreak() {
    // A second break at the same position is dropped, so repeated calls without new text mark one
    // line.
    if (lineBreaks.empty() || lineBreaks.back() != decodedText.size()) {
        lineBreaks.push_back(decodedText.size());
    }
}

// The runs and line breaks are positions in the text, so all three are cleared together.
void ReceiveChannel::ClearText() {
    decodedText.clear();
    sentRuns.clear();
    lineBreaks.clear();
}

Demodulator* ReceiveChannel::DemodulatorFor(ModemMode mode) {
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Qpsk31:
        case ModemMode::Bpsk63:
            // The weak-signal receiver replaces the fixed-point one for the three PSK modes only;
            // FSK and PACTOR ignore the setting.
            if (pskReceiver_ == PskReceiverKind::Weak) {
                return &weak_;
            }
            return &psk_;
        case ModemMode::Fsk31:
        case ModemMode::Fsk31B:
            return &fsk31_;
        case ModemMode::Fsk63:
        case ModemMode::Fsk63B:
            return &fsk63_;
        case ModemMode::Pactor:
            return &pactor_;
        default:
            return nullptr;
    }
}

// FSK31 shares the BPSK decoder, since its demodulator already delivers differential bits. PACTOR
// gets null because it decodes its own text.
Decoder* ReceiveChannel::DecoderFor(ModemMode mode) {
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Fsk31:
        case ModemMode::Bpsk63:
            return &bpsk_;
        case ModemMode::Qpsk31:
            return &qpsk_;
        case ModemMode::Fsk31B:  // not selectable; a stored 3 or 5 still gets the decoder
                                 // its receiver feeds
            return &bpsk_;
        case ModemMode::Fsk63:
        case ModemMode::Fsk63B:
            return &fsk63Decoder_;
        default:
            return nullptr;
    }
}

int ReceiveChannel::SignalQuality(ModemMode mode) const {
    if (pskReceiver_ == PskReceiverKind::Weak && IsPskMode(mode)) {
        return weak_.SignalQuality();
    }
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Bpsk63:
            return bpsk_.SignalQuality();
        case ModemMode::Qpsk31:
            return qpsk_.SignalQuality();
        case ModemMode::Fsk31:
        case ModemMode::Fsk31B:
            return fsk31_.SignalQuality();
        case ModemMode::Fsk63:
        case ModemMode::Fsk63B:
            return fsk63_.SignalQuality();
        default:
            // One above the top of the FSK scale of 0..31, so it cannot be mistaken for an FSK
            // reading.
            return 32;
    }
}

// On false, offset and scale are left untouched, so the caller must check the result before using
// them.
bool ReceiveChannel::AfcOffset(ModemMode mode, std::int32_t& offset, double& scale) const {
    if (pskReceiver_ == PskReceiverKind::Weak && IsPskMode(mode)) {
        offset = weak_.PhaseOffsetEstimate();
        scale = kPskAfcScale;
        return true;
    }
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Bpsk63:
            offset = bpsk_.PhaseOffsetEstimate();
            scale = kPskAfcScale;
            return true;
        case ModemMode::Qpsk31:
            offset = qpsk_.PhaseOffsetEstimate();
            scale = kPskAfcScale;
            return true;
        case ModemMode::Fsk31:
            offset = fsk31_.CentreValue();
            scale = kFskAfcScale;
            return true;
        case ModemMode::Fsk63:
            offset = fsk63_.CentreValue();
            scale = kFskAfcScale;
            return true;
        default:
            return false;
    }
}

// Writes back to the same estimate that AfcOffset reads for this mode, so that the part of an
// error already corrected by retuning is not counted again.
void ReceiveChannel::SetAfcOffset(ModemMode mode, std::int32_t offset) {
    if (pskReceiver_ == PskReceiverKind::Weak && IsPskMode(mode)) {
        weak_.SetPhaseOffsetEstimate(offset);
        return;
    }
    switch (mode) {
        case ModemMode::Bpsk31:
        case ModemMode::Bpsk63:
            bpsk_.SetPhaseOffsetEstimate(offset);
            break;
        case ModemMode::Qpsk31:
            qpsk_.SetPhaseOffsetEstimate(offset);
            break;
        case ModemMode::Fsk31:
            fsk31_.SetCentreValue(offset);
            break;
        case ModemMode::Fsk63:
            fsk63_.SetCentreValue(offset);
            break;
        default:
            break;
    }
}

void ReceiveChannel::Process(ModemMode mode, const std::int16_t* samples, std::size_t count) {
    // Only the selected demodulator sees the samples; the others stand still. In a mode without
    // one, the block is dropped.
    if (Demodulator* d = DemodulatorFor(mode)) {
        if (d == &weak_) {
            // The window registers its phase scope with the fixed-point decoders; the
            // weak-signal receiver shows its points there too.
            weak_.SetScopeOutput(mode == ModemMode::Qpsk31 ? qpsk_.Scope() : bpsk_.Scope());
        }
        d->ProcessSamples(samples, count);
    }
}

// PACTOR offers no offset in AfcOffset, so it is tuned here and left out of the AFC's own retuning
// below.
void ReceiveChannel::TuneReceivers(double hz) {
    TuneAfcReceivers(hz);
    pactor_.SetFrequency(hz);
}

void ReceiveChannel::TuneAfcReceivers(double hz) {
    psk_.SetFrequency(hz);
    weak_.SetFrequency(hz);
    fsk31_.SetFrequency(hz);
    fsk63_.SetFrequency(hz);
}

void ReceiveChannel::ClearOffsetEstimates() {
    bpsk_.SetPhaseOffsetEstimate(0);
    weak_.SetPhaseOffsetEstimate(0);
    fsk31_.SetCentreValue(0);
    fsk63_.SetCentreValue(0);
}

void ReceiveChannel::ForgetSignal() {
    bpsk_.ClearQuality();
    qpsk_.ClearQuality();
    fsk31_.ClearQuality();
    fsk63_.ClearQuality();
    // The weak-signal receiver is reset as a whole here, while the others lose only their quality
    // reading.
    weak_.ResetFilters();
}

void ReceiveChannel::SetSampleRate(int hz) {
    psk_.SetSampleRate(hz);
    // This reset also passes through the router to whichever decoder is currently routed.
    psk_.ResetFilters();
    weak_.SetSampleRate(hz);
    fsk31_.SetSampleRate(hz);
    fsk31_.ResetFilters();
    fsk63_.SetSampleRate(hz);
    // Redesigns the PACTOR filters, which clears them, and recomputes the carrier step from the
    // frequency it already holds.
    pactor_.SetSampleRate(hz);
}

void ReceiveChannel::SetPskBaud(double baud) {
    psk_.SetBaud(baud);
    weak_.SetBaud(baud);
}

// PACTOR needs no setting, as it recognises inverted frames from their status bits.
void ReceiveChannel::SetInverted(bool inverted) {
    qpsk_.SetInverted(inverted);
    weak_.SetInverted(inverted);
}

void ReceiveChannel::RouteFor(ModemMode mode) {
    // A mode without a decoder leaves the router on its previous one, so the router has a target
    // at all times.
    if (Decoder* d = DecoderFor(mode)) {
        router_.SetDecoder(*d);
    }
    // Set whichever PSK receiver is selected, so a later switch to the weak-signal one finds the
    // right modulation.
    if (IsPskMode(mode)) {
        weak_.SetQpsk(mode == ModemMode::Qpsk31);
    }
}

void ReceiveChannel::SetPskReceiver(PskReceiverKind kind) {
    // Choosing the current kind again must not reset a receiver that is in the middle of a signal.
    if (kind == pskReceiver_) {
        return;
    }
    pskReceiver_ = kind;
    // The weak-signal receiver gets no samples while the other is selected, so its filters hold
    // old signal and are cleared before it takes over.
    if (kind == PskReceiverKind::Weak) {
        weak_.ResetFilters();
    }
}

}  // namespace varkona
