#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace varkona::test {

using Bytes = std::vector<std::uint8_t>;

// Builds PACTOR-I frames from the public frame layout, for feeding the monitor in tests:
// header 0x55 or 0xAA, data (8 bytes at 100 baud, 20 at 200 baud), a status byte (bits 0-1 packet
// counter, bit 2 Huffman-compressed, bits 4-5 inversion marker) and CRC-16/X-25 over data and
// status, low byte first.
struct PactorFrameBuilder {
    static constexpr std::uint8_t kCompressed = 0x04;

    // A data frame. `data` must hold 8 or 20 bytes.
    static Bytes DataFrame(int counter, std::span<const std::uint8_t> data, bool compressed = false,
                           std::uint8_t header = 0x55);
    // A data frame from text, padded with spaces to `dataBytes`.
    static Bytes TextFrame(int counter, std::string_view text, std::size_t dataBytes = 8);
    // A call frame: header and the call field ("!DL1ABC", "W1AW/P", ...) filled up to 8 bytes
    // with 0x0F. Long path sends the complement of the first call byte.
    static Bytes CallFrame(std::string_view callField, bool longPath = false,
                           std::uint8_t header = 0x55);
    // Every bit inverted, as received with the tones interchanged.
    static Bytes Inverted(std::span<const std::uint8_t> frame);

    // Huffman-codes `text` (7-bit characters) into data blocks of `dataBytes` each; every block
    // holds whole codes only and is padded with bits that complete no code.
    static std::vector<Bytes> Compress(std::string_view text, std::size_t dataBytes = 8);
};

// Two-tone FSK as a PACTOR station sends it: bit 1 on the upper tone (centre + 100 Hz), bit 0 on
// the lower, continuous phase, bytes least significant bit first.
class PactorSignal {
public:
    PactorSignal(int sampleRate, double centreHz, double baud, std::uint32_t seed = 1);

    // Peak amplitude of the tones and the standard deviation of added white noise.
    void SetLevels(double amplitude, double noiseSigma) {
        amplitude_ = amplitude;
        noise_ = noiseSigma;
    }
    // Moves the bit timing: the first bit starts `fraction` of a bit late.
    void SetTimingOffset(double fraction) { bitTime_ = -fraction; }
    void SetBaud(double baud) { baud_ = baud; }

    void AddBytes(std::span<const std::uint8_t> bytes);
    void AddBits(std::span<const int> bits);
    // Random bits between frames, as from other traffic.
    void AddFiller(int bits);

    const std::vector<std::int16_t>& Samples() const { return samples_; }

private:
    void AddBit(int bit);

    int sampleRate_;
    double centre_;
    double baud_;
    double amplitude_ = 8000.0;
    double noise_ = 0.0;
    double phase_ = 0.0;
    double bitTime_ = 0.0;  // position within the current bit, in bits
    std::mt19937 rng_;
    std::vector<std::int16_t> samples_;
};

}  // namespace varkona::test
