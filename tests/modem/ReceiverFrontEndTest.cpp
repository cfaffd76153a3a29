/*
 * Pins the arithmetic of the receiver's front end: the FIR coefficient tables, the values derived
 * from sample rate and baud, and the path of a sample through mixer, boxcar sums, decimation and
 * FIR. PushSample updates the sums and returns true when a decimated value is due;
 * DecimateAndFilter then turns the current sums into filter output. Extreme settings have to give
 * bounded values too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "modem/dsp/FirTables.h"
#include "modem/dsp/ReceiverFrontEnd.h"

namespace varkona {
namespace {

TEST(FirTables, SymmetricWithPinnedSums) {
    EXPECT_EQ(std::accumulate(FirTables::kPsk.begin(), FirTables::kPsk.end(), 0), 24578);
    EXPECT_EQ(std::accumulate(FirTables::kFsk31.begin(), FirTables::kFsk31.end(), 0), 25594);
    // Tap 32 is the centre and has no partner, so the pairs start one step either side of it.
    for (int j = 1; j < 32; ++j) {
        EXPECT_EQ(FirTables::kPsk[32 - j], FirTables::kPsk[32 + j]) << j;
        EXPECT_EQ(FirTables::kFsk31[32 - j], FirTables::kFsk31[32 + j]) << j;
    }
}

TEST(ReceiverFrontEnd, RateDerivedValues) {
    // The boxcar length is rate / rateBase rounded down: 11025 / 500 = 22.05 gives 22. The
    // decimation increment is 16 * baud * 65536 / rate, also rounded down: 500 * 65536 / 12000 =
    // 2730.67 gives 2730.
    const struct {
        int rateBase;
        int rate;
        double baud;
        int boxcar;
        unsigned decimation;
    } cases[] = {
        {500, 11025, 31.25, 22, 2972}, {500, 11025, 62.5, 22, 5944},
        {500, 8000, 31.25, 16, 4096},  {500, 7000, 31.25, 14, 4681},
        {500, 12000, 31.25, 24, 2730}, {1000, 11025, 62.5, 11, 11888},
    };
    for (const auto& tc : cases) {
        ReceiverFrontEnd fe(tc.rateBase, FirTables::kPsk, tc.rate, tc.baud);
        EXPECT_EQ(fe.BoxcarLength(), tc.boxcar) << tc.rate;
        EXPECT_EQ(fe.DecimationIncrement(), tc.decimation) << tc.rate << " " << tc.baud;
    }

    ReceiverFrontEnd fe(500, FirTables::kPsk, 11025);
    fe.SetFrequency(1000.0);
    EXPECT_EQ(fe.CarrierIncrement(), 5944);
    fe.SetSampleRate(8000);
    EXPECT_EQ(fe.CarrierIncrement(), 8192);  // frequency kept, increment recomputed
    fe.SetSampleRate(0);
    EXPECT_EQ(fe.CarrierIncrement(), 0);
}

TEST(ReceiverFrontEnd, OddSettingsStayDefined) {
    const struct {
        double hz;
        unsigned increment;
    } cases[] = {
        {-1000.0, 65536 - 5944},   // wraps like the accumulator
        {11025.0 + 1000.0, 5944},  // above the rate: aliases
        {1e30, 0},                 // far out: any value, but defined
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& tc : cases) {
        ReceiverFrontEnd fe(500, FirTables::kPsk, 11025);
        fe.SetFrequency(tc.hz);
        // The far-out and non-finite inputs are still run through the code below, but their
        // increment is not compared.
        if (std::isfinite(tc.hz) && std::abs(tc.hz) < 1e6) {
            EXPECT_EQ(fe.CarrierIncrement(), tc.increment) << tc.hz;
        }
        fe.SetBaud(tc.hz);
        fe.SetSampleRate(-5);
        EXPECT_EQ(fe.BoxcarLength(), 1);
        for (int n = 0; n < 100; ++n) {
            fe.PushSample(32767);
        }
    }
    ReceiverFrontEnd fast(500, FirTables::kPsk, 96000);
    // 96000 / 500 would be 192 samples, so the length is clamped. Likewise 16 * 62.5 = 1000
    // decimations a second at rate 500 would need an increment of 131072, which is held at the
    // 16-bit maximum.
    EXPECT_EQ(fast.BoxcarLength(), ReceiverFrontEnd::kMaxBoxcar);
    ReceiverFrontEnd slow(500, FirTables::kPsk, 500, 62.5);
    EXPECT_EQ(slow.DecimationIncrement(), 65535);
}

TEST(ReceiverFrontEnd, DecimatesAtSixteenPerSymbol) {
    ReceiverFrontEnd fe(500, FirTables::kPsk, 11025);
    int due = 0;
    for (int n = 0; n < 11025; ++n) {
        due += fe.PushSample(0) ? 1 : 0;
    }
    EXPECT_EQ(due, 499);  // 499.97 per second
}

TEST(ReceiverFrontEnd, BoxcarSettlesToTriangleGain) {
    ReceiverFrontEnd fe(500, FirTables::kPsk, 11025, 31.25, 0.0);
    const int n = fe.BoxcarLength();
    const std::int16_t x = 12345;
    for (int k = 0; k < 2 * n - 1; ++k) {
        fe.PushSample(x);
    }
    const std::int32_t expected = n * n * ((x * 32767) >> 16);
    EXPECT_EQ(fe.ISum(), expected);
    EXPECT_EQ(fe.QSum(), 0);
    fe.PushSample(x);
    EXPECT_EQ(fe.ISum(), expected);

    // The FIR sees history entries of sum >> 10; after 64 decimations of a constant the output
    // is the constant times the tap sum.
    std::int32_t i = 0;
    std::int32_t q = 0;
    for (int k = 0; k < 64; ++k) {
        fe.DecimateAndFilter(i, q);
    }
    EXPECT_EQ(i, (expected >> 10) * 24578);
    EXPECT_EQ(q, 0);

    fe.ResetFilters();
    EXPECT_EQ(fe.ISum(), 0);
}

}  // namespace
}  // namespace varkona
