#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "modem/transmit/Modulator.h"

namespace varkona {
namespace {

TEST(Modulator, IncrementsFollowRateBaudAndFrequency) {
    struct Case {
        int rate;
        double baud;
        double hz;
        std::uint32_t symbolIncrement;
        std::uint16_t carrierIncrement;
    };
    const Case cases[] = {
        {11025, 31.25, 1000.0, 12173943u, 5944},
        {11025, 62.5, 1500.0, 24347887u, 8916},
        {8000, 31.25, 1000.0, 16777216u, 8192},
        {0, 31.25, 1000.0, 0u, 0},
    };
    for (const Case& c : cases) {
        Modulator m(c.rate);
        m.SetShiftAndBaud(c.baud / 2, c.baud);
        m.SetFrequency(c.hz);
        EXPECT_EQ(m.SymbolIncrement(), c.symbolIncrement) << c.rate << " " << c.baud;
        EXPECT_EQ(m.CarrierIncrement(), c.carrierIncrement) << c.rate << " " << c.hz;
    }
}

// Runs one symbol period after switching from `from` to `to`.
std::vector<int> OneSymbol(int from, int to) {
    Modulator m(11025);
    m.SetFrequency(1000.0);
    m.SetSymbol(from);
    m.SetSymbol(to);
    std::vector<int> out;
    bool due = false;
    while (!due) {
        out.push_back(m.Sample(due));
    }
    return out;
}

int PeakOf(const std::vector<int>& v, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t n = from; n < to && n < v.size(); ++n) {
        peak = std::max(peak, std::abs(v[n]));
    }
    return peak;
}

TEST(Modulator, CarrierReversalAndRamps) {
    // A steady carrier stays at full scale.
    const auto steady = OneSymbol(0, 0);
    EXPECT_EQ(steady.size(), 353u);
    EXPECT_EQ(PeakOf(steady, 0, steady.size()), 32766);
    EXPECT_EQ(steady[0], 32766);  // cosine at phase 0, full weight

    // A reversal passes through zero amplitude in the middle of the symbol.
    const auto reversal = OneSymbol(0, 2);
    const std::size_t mid = reversal.size() / 2;
    EXPECT_LT(PeakOf(reversal, mid - 2, mid + 2), 1000);
    EXPECT_GT(PeakOf(reversal, 0, 20), 32000);
    EXPECT_GT(PeakOf(reversal, reversal.size() - 20, reversal.size()), 32000);

    // Off to carrier rises from silence; carrier to off falls to it.
    const auto rise = OneSymbol(4, 0);
    EXPECT_LT(PeakOf(rise, 0, 10), 100);
    EXPECT_GT(PeakOf(rise, rise.size() - 20, rise.size()), 32000);
    const auto fall = OneSymbol(0, 4);
    EXPECT_GT(PeakOf(fall, 0, 10), 32000);
    EXPECT_LT(PeakOf(fall, fall.size() - 10, fall.size()), 100);

    // Off stays silent.
    const auto off = OneSymbol(4, 4);
    EXPECT_EQ(PeakOf(off, 0, off.size()), 0);
}

TEST(Modulator, QuarterTurnKeepsTheEnvelope) {
    // A 90-degree step turns the phase without the dip of a reversal.
    const auto turn = OneSymbol(0, 1);
    const std::size_t mid = turn.size() / 2;
    EXPECT_GT(PeakOf(turn, mid - 10, mid + 10), 22000);
}

// Power of `x` at `hz` (a single-bin DFT).
double PowerAt(const std::vector<int>& x, double hz, int rate) {
    double re = 0;
    double im = 0;
    for (std::size_t n = 0; n < x.size(); ++n) {
        const double w = 2.0 * M_PI * hz * static_cast<double>(n) / rate;
        re += x[n] * std::cos(w);
        im -= x[n] * std::sin(w);
    }
    return re * re + im * im;
}

TEST(Modulator, IdleBpskIsTwoTonesWithTheCarrierSuppressed) {
    Modulator m(11025);
    m.SetFrequency(1000.0);
    int phase = 0;
    bool due = true;
    std::vector<int> out;
    // Continuous reversals for 64 symbols.
    while (out.size() < 64 * 352 + 353) {
        if (due) {
            phase ^= 2;
            m.SetSymbol(phase);
            due = false;
        }
        out.push_back(m.Sample(due));
    }
    out.erase(out.begin(), out.begin() + 353);
    out.resize(63 * 352);
    const double upper = PowerAt(out, 1015.625, 11025);
    const double lower = PowerAt(out, 984.375, 11025);
    const double carrier = PowerAt(out, 1000.0, 11025);
    EXPECT_GT(upper, 1000.0 * carrier);
    EXPECT_GT(lower, 1000.0 * carrier);
    EXPECT_NEAR(upper / lower, 1.0, 0.1);
    // Next pair of sidebands (3 x 15.625 Hz away) is far weaker than the main pair.
    EXPECT_GT(upper, 100.0 * PowerAt(out, 1046.875, 11025));
}

}  // namespace
}  // namespace varkona
