/*
 * Turns audio into PACTOR text on two parallel tracks. ProcessSamples mixes the input to baseband
 * and decimates it, and RunTrack slices the phase change into bits for 100 and 200 baud. Bit100
 * and Bit200 shift those bits into frame registers and try DecodeFrame when a header byte reaches
 * the front; at 100 baud whatever is not a valid frame goes on to CheckCall. Both tracks share the
 * last packet counter and CRC, so packet order is followed across speed changes.
 */
#include "modem/receive/PactorReceiver.h"

#include <algorithm>
#include <cmath>

#include "modem/codec/Crc16X25.h"
#include "modem/dsp/SineTable.h"

namespace varkona {

namespace {

// Just under 2^31 / pi, so that an angle of +pi still fits a signed 32-bit value.
constexpr double kRadiansToAngle32 = 683565275.0;
constexpr std::uint8_t kHeaderA = 0x55;
// The complement of kHeaderA: an inverted 0x55 header arrives as 0xAA, and the reverse.
constexpr std::uint8_t kHeaderB = 0xAA;
constexpr std::uint8_t kCallFill = 0x0F;
constexpr std::uint8_t kHiddenByte = 30;

// Shifts the register right by one bit as a whole; `bit` enters at the top of the last byte.
template <std::size_t N>
void ShiftIn(std::array<std::uint8_t, N>& reg, int bit) {
    // Ascending order matters: each byte takes the low bit of its neighbour before that neighbour
    // is shifted. In a full register the oldest bit is bit 0 of reg[0].
    for (std::size_t k = 0; k + 1 < N; ++k) {
        reg[k] = static_cast<std::uint8_t>((reg[k] >> 1) | ((reg[k + 1] & 1U) << 7));
    }
    reg[N - 1] = static_cast<std::uint8_t>((reg[N - 1] >> 1) | (bit != 0 ? 0x80U : 0U));
}

template <std::size_t N>
std::array<std::uint8_t, N> Complement(const std::array<std::uint8_t, N>& reg) {
    std::array<std::uint8_t, N> out{};
    for (std::size_t k = 0; k < N; ++k) {
        out[k] = static_cast<std::uint8_t>(~reg[k]);
    }
    return out;
}

bool IsHeader(std::uint8_t b) {
    return b == kHeaderA || b == kHeaderB;
}

}  // namespace

PactorReceiver::PactorReceiver(int sampleRate, int channel)
    : sine_(SineTable::Table().data()),
      track100_{12, 128, 4681},
      track200_{6, 1128, 2 * 4681},
      channel_(channel) {
    SetSampleRate(sampleRate);
}

void PactorReceiver::SetFrequency(double hz) {
    frequency_ = hz;
    if (sampleRate_ <= 0) {
        carrierIncrement_ = 0;
        return;
    }
    // Only the low 16 bits count; a frequency from a corrupt setting (1e30,
    // NaN) must not overflow the conversion.
    double cycles = std::trunc(hz / sampleRate_ * 65536.0);
    cycles = std::isfinite(cycles) ? std::fmod(cycles, 65536.0) : 0.0;
    const auto inc = static_cast<std::int64_t>(cycles);
    // A negative frequency wraps to the equivalent backward phase step. 700 Hz at 11025 samples
    // per second gives 4161.
    carrierIncrement_ = static_cast<std::uint16_t>(static_cast<std::uint64_t>(inc) & 0xFFFFU);
}

void PactorReceiver::SetSampleRate(int hz) {
    sampleRate_ = hz;
    // Input samples per decimated sample, rounded to nearest: 11025 gives 11725 / 1400 = 8.
    boxcarLength_ = std::clamp((hz + kRateBase / 2) / kRateBase, 1, kMaxBoxcar);
    if (boxcarIndex_ >= boxcarLength_) {
        boxcarIndex_ = 0;
    }
    if (hz >= 1) {
        const double inc = std::trunc(kRateBase * 65536.0 / hz);
        decimationIncrement_ = static_cast<std::uint16_t>(std::clamp(inc, 0.0, 65535.0));
        // 100 baud gives 4681, so a bit lasts about 14 decimated samples, and about 7 on the 200
        // baud track.
        bitIncrement_ = static_cast<std::uint16_t>(std::trunc(kBaud * 65536.0 / kRateBase));
        track100_.step = bitIncrement_;
        track200_.step = 2 * bitIncrement_;
    }
    SetFrequency(frequency_);
    i100_.Design(16, 320.0 / kRateBase / 2.0);
    q100_.Design(16, 320.0 / kRateBase / 2.0);
    i200_.Design(16, 420.0 / kRateBase / 2.0);
    q200_.Design(16, 420.0 / kRateBase / 2.0);
}

// The carrier phase, bit clocks, slicing levels and frame registers carry on unchanged.
void PactorReceiver::ResetFilters() {
    iPath_.Reset();
    qPath_.Reset();
    boxcarIndex_ = 0;
    i100_.Reset();
    q100_.Reset();
    i200_.Reset();
    q200_.Reset();
}

void PactorReceiver::ProcessSamples(const std::int16_t* samples, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        carrierPhase_ = static_cast<std::uint16_t>(carrierPhase_ + carrierIncrement_);
        const std::int32_t x = samples[n];
        const std::int32_t i = (x * SineTable::Cos16(sine_, carrierPhase_)) >> 16;
        const std::int32_t q = (x * SineTable::Sin16(sine_, carrierPhase_)) >> 16;
        const std::int32_t iSum = iPath_.Update(i, boxcarIndex_);
        const std::int32_t qSum = qPath_.Update(q, boxcarIndex_);
        // Both paths share this index, so it advances only after both have been updated.
        if (++boxcarIndex_ >= boxcarLength_) {
            boxcarIndex_ = 0;
        }
        const unsigned phase = static_cast<unsigned>(decimationPhase_) + decimationIncrement_;
        decimationPhase_ = static_cast<std::uint16_t>(phase);
        // A carry out of 16 bits marks a decimated sample: at 11025 the step is 8322, so one comes
        // about every 7.9 input samples.
        if (phase > 0xFFFFU) {
            RunTrack(track100_, i100_.Filter(iSum), q100_.Filter(qSum), false);
            RunTrack(track200_, i200_.Filter(iSum), q200_.Filter(qSum), true);
        }
    }
}

void PactorReceiver::RunTrack(Track& t, std::int32_t i, std::int32_t q, bool fast) {
    const auto at = static_cast<std::size_t>(t.index);
    // The oldest value leaves the sum before its slot is reused, which keeps sum equal to the
    // ring's total.
    t.sum -= t.ring[at];
    const auto angle = static_cast<std::int32_t>(
        std::trunc(std::atan2(static_cast<double>(q), static_cast<double>(i)) * kRadiansToAngle32));
    // Unsigned subtraction wraps, so a step across +-180 degrees comes out as the short way round.
    const auto change = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.previousAngle) -
                                                  static_cast<std::uint32_t>(angle));
    t.previousAngle = angle;
    // A tone 100 Hz off centre turns 306783378 units per sample and scores 153 in size; the clamp
    // limits what one noisy sample can add.
    const std::int32_t e = std::clamp<std::int32_t>(change / 2000000, -200, 200);
    t.ring[at] = e;
    t.sum += e;
    t.index = t.index + 1 == t.length ? 0 : t.index + 1;

    // The levels jump out to new extremes and then creep towards their midpoint by 1/k per sample.
    // With k = 128, levels of +-600 and a sum of 900 give mid 150, then 894 and -594.
    t.upper = std::max(t.upper, t.sum);
    t.lower = std::min(t.lower, t.sum);
    const std::int32_t mid = (t.upper + t.lower) >> 1;
    t.upper = (t.upper * (t.k - 1) + mid) / t.k;
    t.lower = (t.lower * (t.k - 1) + mid) / t.k;

    const bool tone = t.sum > mid;
    t.clock += t.step;
    const auto deliver = [this, fast](int bit) {
        if (fast) {
            Bit200(bit);
        } else {
            Bit100(bit);
        }
    };
    if (tone != t.lastTone) {
        // The new tone's level restarts from the present sum, so an old, stronger peak does not
        // hold the midpoint off.
        if (tone) {
            t.upper = t.sum;
        } else {
            t.lower = t.sum;
        }
        // Rounds the finished run to whole bits, delivered with the old tone's value. A clock of
        // 60000 gives one bit and leaves -5536, halved to -2768 to soften the re-timing; a run
        // shorter than half a bit gives none.
        const std::int32_t bits = (t.clock + 32768) >> 16;
        for (std::int32_t b = 0; b < bits; ++b) {
            deliver(t.lastTone ? 1 : 0);
        }
        t.lastTone = tone;
        t.clock = (t.clock - bits * 65536) >> 1;
    } else if (t.clock > 131072) {
        deliver(t.lastTone ? 1 : 0);
        t.clock -= 65536;
    }
}

void PactorReceiver::Bit100(int bit) {
    ShiftIn(register100_, bit);
    if (!IsHeader(register100_[0])) {
        return;
    }
    bool ok = false;
    // Byte 9 is the status byte. Its bits 4 and 5 are both clear in an upright frame and both set
    // in an inverted one; a mixture is not tried as a frame.
    switch (register100_[9] & 0x30U) {
        case 0x00:
            ok = DecodeFrame(register100_);
            break;
        case 0x30:
            ok = DecodeFrame(Complement(register100_));
            break;
        default:
            break;
    }
    if (!ok) {
        CheckCall();
    }
}

void PactorReceiver::Bit200(int bit) {
    ShiftIn(register200_, bit);
    if (!IsHeader(register200_[0])) {
        return;
    }
    switch (register200_[21] & 0x30U) {
        case 0x00:
            DecodeFrame(register200_);
            break;
        case 0x30:
            DecodeFrame(Complement(register200_));
            break;
        default:
            break;
    }
}

void PactorReceiver::CheckCall() {
    // A copy: the register keeps the bits as received.
    std::array<std::uint8_t, 12> d =
        register100_[0] == kHeaderB ? Complement(register100_) : register100_;
    bool longPath = false;
    // An inverted first character marks a long-path call: 'D' (0x44) arrives as 0xBB, above 128,
    // and is turned back.
    if (d[1] > 128) {
        longPath = true;
        d[1] = static_cast<std::uint8_t>(~d[1]);
    }
    std::string call;
    std::size_t p = 1;
    for (; p <= 8; ++p) {
        const std::uint8_t c = d[p];
        if (c == kCallFill) {
            break;
        }
        if ((p == 1 && c == '!') || (p >= 2 && c == '/')) {
            continue;
        }
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) {
            call.push_back(static_cast<char>(c));
        } else {
            return;
        }
    }
    // Once the fill starts, it must run to byte 8, or this is not a call frame.
    for (; p <= 8; ++p) {
        if (d[p] != kCallFill) {
            return;
        }
    }
    if (call == lastCall_) {
        Append(longPath ? "\r\n<Calling LP:" : "\r\n<Calling:");
        Append(call.c_str());
        Append(">");
    }
    // Calls under three characters are not remembered and so never shown. "UUUUUUUU" is 0x55
    // repeated, a plain alternating bit pattern that would otherwise pass as a call.
    if (call.size() >= 3 && call != "UUUUUUUU") {
        lastCall_ = call;
    }
}

template <std::size_t N>
bool PactorReceiver::DecodeFrame(const std::array<std::uint8_t, N>& f) {
    const std::span<const std::uint8_t> checked(f.data() + 1, N - 1);
    // The CRC runs over its own two bytes as well, so an intact frame leaves a fixed residue. The
    // header is left out.
    if (Crc16X25::Compute(checked) != Crc16X25::kGoodResidue) {
        return false;
    }
    const std::uint8_t status = f[N - 3];
    const int counter = status & 3;
    const auto crc = static_cast<std::uint16_t>(f[N - 2] | (f[N - 1] << 8));
    // A repeat still returns true, which keeps Bit100 from testing it as a call.
    if (counter == lastCounter_ && crc == lastCrc_) {
        return true;
    }
    // The counter is modulo 4: 3 followed by 0 is in order, 1 followed by 3 is a gap.
    if (((counter - lastCounter_) & 3) != 1) {
        Append("___\r\n");
    }
    lastCounter_ = counter;
    lastCrc_ = crc;
    if (text_ == nullptr) {
        return true;
    }
    if ((status & 4U) != 0) {
        // Each frame is expanded on its own, low bit first, so a damaged one cannot upset the
        // next.
        huffman_.Restart();
        // The payload ends before the status byte and CRC: 8 bytes of a 12-byte frame, 20 of a
        // 24-byte one.
        for (std::size_t k = 1; k <= N - 4; ++k) {
            for (int b = 0; b < 8; ++b) {
                const int symbol = huffman_.Decode((f[k] >> b) & 1);
                if (symbol != PactorHuffman::kNoSymbol && symbol != kHiddenByte) {
                    text_->push_back(static_cast<char>(symbol));
                }
            }
        }
    } else {
        for (std::size_t k = 1; k <= N - 4; ++k) {
            if (f[k] != kHiddenByte) {
                text_->push_back(static_cast<char>(f[k]));
            }
        }
    }
    return true;
}

void PactorReceiver::Append(const char* text) {
    if (text_ != nullptr) {
        text_->append(text);
    }
}

}  // namespace varkona
