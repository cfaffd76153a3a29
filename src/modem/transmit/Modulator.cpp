#include "modem/transmit/Modulator.h"

#include <cmath>

#include "modem/dsp/SineTable.h"

namespace varkona {

namespace {

// I and Q weights of symbols 0..4.
constexpr int kWeightI[5] = {1, 0, -1, 0, 0};
// The output is cos * I + sin * Q, so symbol 1 gives -sin, the cosine turned by +90 degrees.
constexpr int kWeightQ[5] = {0, -1, 0, 1, 0};

// trunc(x) wrapped to `bits` bits; values that are not finite give 0.
std::uint64_t TruncWrapped(double x) {
    // The limit lies below 2^63, which keeps the cast to int64 defined.
    if (!std::isfinite(x) || std::fabs(x) >= 9.0e18) {
        return 0;
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x));
}

}  // namespace

Modulator::Modulator(int sampleRate) : sampleRate_(sampleRate) {
    Recompute();
}

void Modulator::SetFrequency(double hz) {
    frequency_ = hz;
    Recompute();
}

void Modulator::SetSampleRate(int hz) {
    sampleRate_ = hz;
    Recompute();
}

void Modulator::SetShiftAndBaud(double shiftHz, double baud) {
    shift_ = shiftHz;
    baud_ = baud;
    Recompute();
}

void Modulator::Recompute() {
    // Avoids a division by zero; with both increments 0 the symbol clock never wraps.
    if (sampleRate_ <= 0) {
        carrierIncrement_ = 0;
        symbolIncrement_ = 0;
        return;
    }
    carrierIncrement_ =
        static_cast<std::uint16_t>(TruncWrapped(frequency_ / sampleRate_ * 65536.0));
    // 31.25 baud at 11025 Hz gives 12173943, a wrap about every 352.8 samples.
    symbolIncrement_ = static_cast<std::uint32_t>(TruncWrapped(baud_ * 4294967296.0 / sampleRate_));
}

void Modulator::SetSymbol(int symbol) {
    previous_ = current_;
    current_ = (symbol >= 0 && symbol <= kOff) ? symbol : kOff;
}

void Modulator::ForceOff() {
    previous_ = kOff;
    current_ = kOff;
}

std::int16_t Modulator::Sample(bool& symbolDue) {
    // The crossfade weight runs from +32767 at the start of a symbol to
    // -32767 at its end: the clock's top 15 bits as half a turn.
    const std::int32_t* sine = SineTable::Table().data();
    const int a = SineTable::Cos16(sine, static_cast<std::uint16_t>(symbolClock_ >> 17));
    const std::int32_t wp = a + 32767;
    const std::int32_t wn = 32767 - a;
    const std::int32_t c = SineTable::Cos16(sine, carrierPhase_);
    const std::int32_t s = SineTable::Sin16(sine, carrierPhase_);
    // wp + wn is always 65534, so a repeated symbol holds its level, while 0 to 2 passes through
    // zero halfway.
    const std::int32_t i = wp * kWeightI[previous_] + wn * kWeightI[current_];
    const std::int32_t q = wp * kWeightQ[previous_] + wn * kWeightQ[current_];
    const std::int64_t out =
        (static_cast<std::int64_t>(c) * i + static_cast<std::int64_t>(s) * q) >> 16;
    carrierPhase_ = static_cast<std::uint16_t>(carrierPhase_ + carrierIncrement_);
    const std::uint32_t before = symbolClock_;
    symbolClock_ += symbolIncrement_;
    // An unsigned sum smaller than before has wrapped; the remainder stays in the clock, so symbol
    // timing does not drift.
    if (symbolClock_ < before) {
        symbolDue = true;
    }
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(out)));
}

}  // namespace varkona
