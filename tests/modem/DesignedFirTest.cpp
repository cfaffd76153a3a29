/*
 * Checks a windowed FIR filter through its coefficient sum, its impulse response and its steady
 * gain. Half of the symmetric tap set is stored, with c[0] as the centre, and the tests rebuild
 * the whole from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "modem/dsp/DesignedFir.h"

namespace varkona {
namespace {

TEST(DesignedFir, CoefficientsSumToUnity) {
    for (const auto& [m, fc] : {std::pair{32, 0.09}, std::pair{16, 0.1}, std::pair{16, 0.25}}) {
        DesignedFir fir(m, fc);
        const auto& c = fir.Coefficients();
        ASSERT_EQ(c.size(), static_cast<std::size_t>(m) + 1);
        EXPECT_EQ(c[0], static_cast<std::int16_t>(2 * fc * 32767));
        EXPECT_EQ(c[static_cast<std::size_t>(m)], 0);  // the window reaches 0 at the edge
        int sum = c[0];
        for (int k = 1; k <= m; ++k) {
            sum += 2 * c[static_cast<std::size_t>(k)];
        }
        EXPECT_NEAR(sum, 32767, 400) << m << " " << fc;
    }
}

TEST(DesignedFir, ImpulseResponseIsDelayedSymmetricCoefficients) {
    const int m = 16;
    DesignedFir fir(m, 0.1);
    const auto& c = fir.Coefficients();
    const std::int32_t x = 1 << 16;
    std::vector<std::int32_t> out;
    out.push_back(fir.Filter(x));
    for (int n = 1; n < 2 * m + 4; ++n) {
        out.push_back(fir.Filter(0));
    }
    EXPECT_EQ(out[0], 0);  // the input joins after the sum
    for (int n = 1; n <= 2 * m + 1; ++n) {
        // The response peaks m + 1 samples after the impulse: with m = 16, n = 1 and n = 33 read
        // c[16], and n = 17 reads c[0].
        const int k = std::abs(n - (m + 1));
        EXPECT_EQ(out[static_cast<std::size_t>(n)], k <= m ? c[static_cast<std::size_t>(k)] : 0)
            << n;
    }
    EXPECT_EQ(out[static_cast<std::size_t>(2 * m + 2)], 0);

    fir.Reset();
    EXPECT_EQ(fir.Filter(0), 0);
}

TEST(DesignedFir, DcGainIsOneHalf) {
    DesignedFir fir(32, 0.09);
    std::int32_t y = 0;
    for (int n = 0; n < 100; ++n) {
        // 100 equal inputs outlast the 65 taps and the one-sample delay, so the last output is
        // settled.
        y = fir.Filter(1000000);
    }
    EXPECT_NEAR(y, 500000, 7000);
}

}  // namespace
}  // namespace varkona
