/*
 * Computes the CRC a byte at a time from a table of 256 remainders built at compile time.
 */
#include "modem/codec/Crc16X25.h"

#include <array>

namespace varkona {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned crc = n;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0x8408U : crc >> 1;
        }
        table[n] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t Crc16X25::Compute(std::span<const std::uint8_t> bytes) {
    unsigned crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        // Bits enter at the low end, so the low byte picks the entry. Empty input skips this and
        // returns 0.
        crc = (crc >> 8) ^ kTable[(crc ^ b) & 0xFFU];
    }
    return static_cast<std::uint16_t>(crc ^ 0xFFFFU);
}

}  // namespace varkona
