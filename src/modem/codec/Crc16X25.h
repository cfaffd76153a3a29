#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varkona {

// CRC-16/X-25 (HDLC): reflected polynomial 0x8408, initial value 0xFFFF, final XOR 0xFFFF. The
// CRC is sent low byte first; run over the data followed by its CRC the result is kGoodResidue.
struct Crc16X25 {
    static constexpr std::uint16_t kGoodResidue = 0x0F47;

    static std::uint16_t Compute(std::span<const std::uint8_t> bytes);
};

}  // namespace varkona
