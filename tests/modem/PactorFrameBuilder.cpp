/*
 * Builds PACTOR frames as bytes and turns bits into audio samples. TextFrame goes through
 * DataFrame, which adds the control byte and checksum, while Compress yields blocks of packed
 * codes that can serve as frame data. PactorSignal appends to one sample buffer and carries phase
 * and leftover bit time from bit to bit, so frames and filler added in turn join without a jump.
 */
#include "modem/PactorFrameBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "modem/codec/Crc16X25.h"
#include "modem/codec/PactorHuffman.h"

namespace varkona::test {

// Lays out header, data, control byte and checksum, low byte first, so 8 data bytes give a 12-byte
// frame. The checksum leaves out the header, which can therefore differ without changing it.
Bytes PactorFrameBuilder::DataFrame(int counter, std::span<const std::uint8_t> data,
                                    bool compressed, std::uint8_t header) {
    if (data.size() != 8 && data.size() != 20) {
        throw std::invalid_argument("PACTOR data must be 8 or 20 bytes");
    }
    Bytes frame;
    frame.reserve(data.size() + 4);
    frame.push_back(header);
    for (const std::uint8_t b : data) {
        frame.push_back(b);
    }
    frame.push_back(static_cast<std::uint8_t>((counter & 3) | (compressed ? kCompressed : 0)));
    const std::uint16_t crc = Crc16X25::Compute(std::span(frame).subspan(1));
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

Bytes PactorFrameBuilder::TextFrame(int counter, std::string_view text, std::size_t dataBytes) {
    Bytes data(text.begin(), text.end());
    data.resize(dataBytes, ' ');
    return DataFrame(counter, data);
}

// Short calls keep the 0x0F filling, and characters past the eighth are cut. longPath inverts just
// the first call byte: K, 0x4B, becomes 0xB4.
Bytes PactorFrameBuilder::CallFrame(std::string_view callField, bool longPath,
                                    std::uint8_t header) {
    Bytes frame(9, 0x0F);
    frame[0] = header;
    for (std::size_t k = 0; k < callField.size() && k < 8; ++k) {
        frame[k + 1] = static_cast<std::uint8_t>(callField[k]);
    }
    if (longPath) {
        frame[1] = static_cast<std::uint8_t>(~frame[1]);
    }
    return frame;
}

Bytes PactorFrameBuilder::Inverted(std::span<const std::uint8_t> frame) {
    Bytes out;
    for (const std::uint8_t b : frame) {
        out.push_back(static_cast<std::uint8_t>(~b));
    }
    return out;
}

// A code is never split: when it does not fit in the bits left, the block is padded and a new one
// begins. Empty text gives no blocks.
std::vector<Bytes> PactorFrameBuilder::Compress(std::string_view text, std::size_t dataBytes) {
    // 11110011 leads to a node without a 0-branch, so it and any 0s after it complete no code.
    constexpr unsigned kPadPath = 0b11110011;
    const std::size_t capacity = dataBytes * 8;
    std::vector<Bytes> blocks;
    std::vector<int> bits;
    const auto flush = [&] {
        for (int k = 7; bits.size() < capacity; --k) {
            bits.push_back(k >= 0 ? static_cast<int>((kPadPath >> k) & 1U) : 0);
        }
        Bytes block(dataBytes, 0);
        for (std::size_t n = 0; n < capacity; ++n) {
            // Bit n goes to place n % 8 of byte n / 8, so bit 10 is bit 2 of byte 1, matching the
            // low-bit-first order of AddBytes.
            block[n / 8] = static_cast<std::uint8_t>(block[n / 8] | (bits[n] << (n % 8)));
        }
        blocks.push_back(block);
        bits.clear();
    };
    for (const char ch : text) {
        const PactorHuffman::Code code =
            PactorHuffman::kCodes[static_cast<unsigned char>(ch) & 0x7F];
        if (bits.size() + code.length > capacity) {
            flush();
        }
        for (int k = code.length - 1; k >= 0; --k) {
            bits.push_back((code.value >> k) & 1);
        }
    }
    if (!bits.empty()) {
        flush();
    }
    return blocks;
}

PactorSignal::PactorSignal(int sampleRate, double centreHz, double baud, std::uint32_t seed)
    : sampleRate_(sampleRate), centre_(centreHz), baud_(baud), rng_(seed) {}

void PactorSignal::AddBytes(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        for (int k = 0; k < 8; ++k) {
            AddBit((b >> k) & 1);
        }
    }
}

void PactorSignal::AddBits(std::span<const int> bits) {
    for (const int b : bits) {
        AddBit(b);
    }
}

void PactorSignal::AddFiller(int bits) {
    std::bernoulli_distribution coin;
    for (int k = 0; k < bits; ++k) {
        AddBit(coin(rng_) ? 1 : 0);
    }
}

// At 11025 samples per second and 100 baud a bit lasts 110.25 samples; the leftover in bitTime_
// makes the first bit 111 samples and the next two 110, so the error does not add up.
void PactorSignal::AddBit(int bit) {
    const double f = centre_ + (bit != 0 ? 100.0 : -100.0);
    const double bitsPerSample = baud_ / sampleRate_;
    // The distribution needs a positive deviation, so 1.0 fills in when noise is off; nothing is
    // drawn from it then.
    std::normal_distribution<double> gauss(0.0, noise_ > 0.0 ? noise_ : 1.0);
    while (bitTime_ < 1.0) {
        phase_ += 2.0 * std::numbers::pi * f / sampleRate_;
        if (phase_ > 2.0 * std::numbers::pi) {
            phase_ -= 2.0 * std::numbers::pi;
        }
        double v = amplitude_ * std::sin(phase_);
        if (noise_ > 0.0) {
            v += gauss(rng_);
        }
        samples_.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L)));
        bitTime_ += bitsPerSample;
    }
    bitTime_ -= 1.0;
}

}  // namespace varkona::test
