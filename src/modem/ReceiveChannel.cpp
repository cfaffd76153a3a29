/*
 * Runs one receive channel: a single PSK demodulator feeds a router, which hands its output to the
 * BPSK or the QPSK decoder, and both decoders write through one sink into the same text. Process
 * picks the demodulator from the mode on each block, but the decoder changes only in RouteFor, so
 * a mode change needs that call before the next block.
 */
#include "modem/ReceiveChannel.h"

namespace varkona {

namespace {

// Decoded text waiting for the views is normally a few characters; reserve
// enough that a block never allocates.
constexpr std::size_t kTextReserve = 4096;

// 32-bit angle units per symbol per hertz of error, with the estimate's
// two-thirds settling folded in.
constexpr double kPskAfcScale = 84934656.0;

}  // namespace

ReceiveChannel::ReceiveChannel(int index, int sampleRate)
    : index_(index),
      sink_(decodedText),
      bpsk_(index, &sink_),
      qpsk_(index, &sink_),
      router_(bpsk_),
      psk_(sampleRate) {
    decodedText.reserve(kTextReserve);
    // The demodulator and decoders are given addresses of members, so a channel must stay where it
    // was built.
    psk_.SetOutput(&router_);
}

Demodulator* ReceiveChannel::DemodulatorFor(int mode) {
    switch (mode) {
        case 0:
        case 1:
        case 11:
            return &psk_;
        default:
            return nullptr;
    }
}

// Mode 2 has a decoder here but no demodulator in DemodulatorFor, so it can be routed while
// Process drops its blocks.
Decoder* ReceiveChannel::DecoderFor(int mode) {
    switch (mode) {
        case 0:
        case 2:
        case 11:
            return &bpsk_;
        case 1:
            return &qpsk_;
        default:
            return nullptr;
    }
}

int ReceiveChannel::SignalQuality(int mode) const {
    switch (mode) {
        case 0:
        case 11:
            return bpsk_.SignalQuality();
        case 1:
            return qpsk_.SignalQuality();
        default:
            return 32;
    }
}

// On false neither output is written, so check the result first. Offset divided by scale gives
// hertz: 169869312 / 84934656 is 2 Hz.
bool ReceiveChannel::AfcOffset(int mode, std::int32_t& offset, double& scale) const {
    switch (mode) {
        case 0:
        case 11:
            offset = bpsk_.PhaseOffsetEstimate();
            scale = kPskAfcScale;
            return true;
        case 1:
            offset = qpsk_.PhaseOffsetEstimate();
            scale = kPskAfcScale;
            return true;
        default:
            return false;
    }
}

void ReceiveChannel::SetAfcOffset(int mode, std::int32_t offset) {
    switch (mode) {
        case 0:
        case 11:
            bpsk_.SetPhaseOffsetEstimate(offset);
            break;
        case 1:
            qpsk_.SetPhaseOffsetEstimate(offset);
            break;
        default:
            break;
    }
}

void ReceiveChannel::Process(int mode, const std::int16_t* samples, std::size_t count) {
    if (Demodulator* d = DemodulatorFor(mode)) {
        d->ProcessSamples(samples, count);
    }
}

void ReceiveChannel::TuneReceivers(double hz) {
    psk_.SetFrequency(hz);
}

void ReceiveChannel::TuneAfcReceivers(double hz) {
    psk_.SetFrequency(hz);
}

void ReceiveChannel::ClearOffsetEstimates() {
    bpsk_.SetPhaseOffsetEstimate(0);
}

void ReceiveChannel::SetSampleRate(int hz) {
    psk_.SetSampleRate(hz);
    psk_.ResetFilters();
}

void ReceiveChannel::SetPskBaud(double baud) {
    psk_.SetBaud(baud);
}

// Applies in whatever mode, so the sense is already set when RouteFor later picks QPSK.
void ReceiveChannel::SetInverted(bool inverted) {
    qpsk_.SetInverted(inverted);
}

void ReceiveChannel::RouteFor(int mode) {
    // A mode without a decoder leaves the previous one connected.
    if (Decoder* d = DecoderFor(mode)) {
        router_.SetDecoder(*d);
    }
}

}  // namespace varkona
