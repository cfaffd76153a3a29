/*
 * Designs a symmetric low-pass FIR with 16-bit coefficients and runs it in integers, applying one
 * coefficient to each mirrored pair of inputs. Design sizes the two vectors that Filter indexes,
 * so it has to come first. Filter and Reset share the circular delay line and its centre index.
 */
#include "modem/dsp/DesignedFir.h"

#include <algorithm>
#include <cmath>

namespace varkona {

void DesignedFir::Design(int halfLength, double cutoff) {
    constexpr double kPi = 3.1415926535;
    constexpr double kTwoPi = 6.283185307;
    m_ = std::max(halfLength, 1);
    c_.assign(static_cast<std::size_t>(m_) + 1, 0);
    for (int k = 0; k <= m_; ++k) {
        const double h = k == 0 ? 2.0 * cutoff : std::sin(kTwoPi * cutoff * k) / k / kPi;
        const double w = k == 0 ? 1.0 : std::sin(k * kPi / m_) / kPi / k * m_;
        const double c = std::trunc(h * w * 32767.0);
        // A cut-off outside 0..0.5 must not reach an undefined conversion.
        c_[static_cast<std::size_t>(k)] =
            std::isfinite(c) ? static_cast<std::int16_t>(std::clamp(c, -32768.0, 32767.0)) : 0;
    }
    d_.assign(static_cast<std::size_t>(2 * m_ + 1), 0);
    Reset();
}

void DesignedFir::Reset() {
    std::fill(d_.begin(), d_.end(), 0);
    centre_ = 0;
}

std::int32_t DesignedFir::Filter(std::int32_t x) {
    const int len = 2 * m_ + 1;
    const int i = centre_;
    std::int64_t acc = static_cast<std::int64_t>(c_[0]) * d_[static_cast<std::size_t>(i)];
    int up = i;
    int down = i;
    for (int k = 1; k <= m_; ++k) {
        up = up + 1 == len ? 0 : up + 1;
        down = down == 0 ? len - 1 : down - 1;
        acc += static_cast<std::int64_t>(c_[static_cast<std::size_t>(k)]) *
               (static_cast<std::int64_t>(d_[static_cast<std::size_t>(up)]) +
                d_[static_cast<std::size_t>(down)]);
    }
    // x replaces the oldest input only after the sum is taken. With m_ = 2 and centre_ moving from
    // 0 to 1, slot is (1 - 2 - 1) mod 5 = 3, two below the old centre.
    centre_ = i + 1 == len ? 0 : i + 1;
    // (centre - M - 1) mod L, kept non-negative.
    const int slot = ((centre_ - m_ - 1) % len + len) % len;
    d_[static_cast<std::size_t>(slot)] = x;
    // Dividing by 65536 after scaling the coefficients by 32767 is what halves the gain.
    return static_cast<std::int32_t>(acc >> 16);
}

}  // namespace varkona
