#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RecordingOutputs.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/receive/PskDemodulator.h"
#include "support/PskTestSignal.h"

namespace varkona {
namespace {

using test::BpskPhases;
using test::PskSignalOptions;
using test::SynthesizePsk;

const std::string kText = "CQ CQ de TEST73 pse K\r\n";

// A channel's PSK demodulator wired to a BPSK decoder.
struct BpskReceiver {
    explicit BpskReceiver(int rate = 11025, double freq = 1000.0, double baud = 31.25)
        : demod(rate, freq, baud), decoder(1, &text) {
        demod.SetOutput(&decoder);
        decoder.SetScopeOutput(&scope);
    }
    void Feed(const std::vector<std::int16_t>& samples) {
        // In capture-sized blocks, as the sound engine delivers them.
        for (std::size_t at = 0; at < samples.size(); at += 512) {
            demod.ProcessSamples(samples.data() + at,
                                 std::min<std::size_t>(512, samples.size() - at));
        }
    }
    PskDemodulator demod;
    test::RecordingCharacterOutput text;
    test::RecordingScopeOutput scope;
    BpskDecoder decoder;
};

TEST(PskReceiver, DecodesTextAtBothBaudsAndRates) {
    const struct {
        int rate;
        double freq;
        double baud;
    } cases[] = {
        {11025, 1000.0, 31.25}, {11025, 2500.0, 31.25}, {8000, 600.0, 31.25},
        {12000, 1700.0, 31.25}, {11025, 1200.0, 62.5},  {8000, 2000.0, 62.5},
        {12000, 800.0, 62.5},
    };
    for (const auto& tc : cases) {
        PskSignalOptions o;
        o.sampleRate = tc.rate;
        o.frequency = tc.freq;
        o.baud = tc.baud;
        BpskReceiver rx(tc.rate, tc.freq, tc.baud);
        rx.Feed(SynthesizePsk(BpskPhases(kText), o));
        EXPECT_NE(rx.text.text.find(kText), std::string::npos)
            << tc.rate << " Hz, " << tc.freq << " Hz, " << tc.baud << " Bd: got \"" << rx.text.text
            << "\"";
        EXPECT_EQ(rx.text.lastChannel, 1);
        EXPECT_EQ(rx.decoder.SignalQuality(), 31) << tc.rate << " " << tc.baud;
    }
}

TEST(PskReceiver, PhaseOffsetEstimateTracksMistuning) {
    // 1 Hz high at 31.25 Bd turns 11.52 degrees per symbol; the estimate settles at two thirds,
    // with the sign reversed (the receiver's phase runs against the carrier's).
    {
        PskSignalOptions o;
        o.frequency = 1001.0;
        BpskReceiver rx;
        rx.Feed(SynthesizePsk(BpskPhases("", 300, 0), o));
        const double expected = -2.0 / 3.0 * (1.0 / 31.25) * 4294967296.0;  // ~ -91.6 million
        EXPECT_NEAR(rx.decoder.PhaseOffsetEstimate(), expected, 0.1 * std::abs(expected));
    }
    // Up to a few hertz off, the offset-corrected decisions decode without any retuning.
    for (double offset : {2.5, -2.5}) {
        PskSignalOptions o;
        o.frequency = 1000.0 + offset;
        BpskReceiver rx;
        rx.Feed(SynthesizePsk(BpskPhases(kText), o));
        EXPECT_NE(rx.text.text.find(kText), std::string::npos) << offset << ": " << rx.text.text;
        EXPECT_LT(rx.decoder.PhaseOffsetEstimate() * offset, 0.0);
    }
}

TEST(PskReceiver, EstimateRetunesAReceiverFiveHertzOff) {
    // The AFC step: every 300 ms move by 0.3 x estimate / 84934656 Hz and keep 70 % of the
    // estimate. Fed from this receiver's estimate it must pull a 5 Hz error in before the text.
    for (double offset : {5.0, -5.0}) {
        PskSignalOptions o;
        o.frequency = 1000.0 + offset;
        const auto samples = SynthesizePsk(BpskPhases(kText, 120), o);
        BpskReceiver rx;
        double freq = 1000.0;
        const auto tick = static_cast<std::size_t>(0.3 * o.sampleRate);
        for (std::size_t at = 0; at < samples.size(); at += tick) {
            rx.demod.ProcessSamples(samples.data() + at, std::min(tick, samples.size() - at));
            const double est = rx.decoder.PhaseOffsetEstimate();
            freq -= 0.3 * (est / 84934656.0);
            rx.demod.SetFrequency(freq);
            rx.decoder.SetPhaseOffsetEstimate(
                static_cast<std::int32_t>(est - std::trunc(est * 0.3)));
        }
        EXPECT_NEAR(freq, o.frequency, 0.5) << offset;
        EXPECT_NE(rx.text.text.find(kText), std::string::npos) << offset << ": " << rx.text.text;
    }
}

TEST(PskReceiver, IdleGivesNothingWithFullQuality) {
    const auto samples = SynthesizePsk(BpskPhases("", 400, 0), PskSignalOptions{});
    const std::size_t half = samples.size() / 2;
    BpskReceiver rx;
    rx.demod.ProcessSamples(samples.data(), half);
    // The first symbols, before the filters fill and the clock locks, may read as anything.
    rx.text.text.clear();
    const int before = rx.decoder.ZeroRun();
    rx.demod.ProcessSamples(samples.data() + half, samples.size() - half);
    EXPECT_EQ(rx.text.text, "");
    EXPECT_EQ(rx.decoder.SignalQuality(), 31);
    // Every symbol is a 0 bit: the zero run grows by one per symbol.
    EXPECT_NEAR(rx.decoder.ZeroRun() - before, 200, 1);
}

TEST(PskReceiver, PlainCarrierGivesOnesAndZeroQuality) {
    BpskReceiver rx;
    const PskSignalOptions o;
    rx.Feed(SynthesizePsk(BpskPhases("", 100, 0), o));
    ASSERT_EQ(rx.decoder.SignalQuality(), 31);
    rx.text.text.clear();
    // 50 symbols of unmodulated carrier: two quality periods are enough to reach 0.
    rx.Feed(SynthesizePsk(std::vector<int>(50, 0), o));
    EXPECT_EQ(rx.decoder.SignalQuality(), 0);
    EXPECT_EQ(rx.decoder.ZeroRun(), 0);
    EXPECT_EQ(rx.text.text, "");
}

TEST(PskReceiver, QuarterTurnJumpCostsAtMostOneCharacter) {
    // A 90-degree jump of the whole signal during idle reads as one reversal and leaves the
    // following text intact.
    auto phases = BpskPhases(kText);
    for (std::size_t k = 20; k < phases.size(); ++k) {
        phases[k] = (phases[k] + 1) & 3;
    }
    BpskReceiver rx;
    rx.Feed(SynthesizePsk(phases, PskSignalOptions{}));
    EXPECT_NE(rx.text.text.find(kText), std::string::npos) << rx.text.text;
}

TEST(PskReceiver, SymbolClockPullsInFromHalfASymbolOff) {
    const auto samples = SynthesizePsk(BpskPhases("", 40, 0), PskSignalOptions{});
    PskDemodulator a;
    PskDemodulator b;
    a.SetFrequency(1000.0);
    b.SetFrequency(1000.0);
    b.SetSymbolPhase(32768);
    const std::size_t sixSymbols = static_cast<std::size_t>(6 * 11025 / 31.25);
    a.ProcessSamples(samples.data(), sixSymbols);
    b.ProcessSamples(samples.data(), sixSymbols);
    const auto gap = static_cast<std::int16_t>(a.SymbolPhase() - b.SymbolPhase());
    EXPECT_LT(std::abs(gap), 16384) << "within a quarter symbol after a few reversals";
    a.ProcessSamples(samples.data() + sixSymbols, samples.size() - sixSymbols);
    b.ProcessSamples(samples.data() + sixSymbols, samples.size() - sixSymbols);
    const auto finalGap = static_cast<std::int16_t>(a.SymbolPhase() - b.SymbolPhase());
    EXPECT_LT(std::abs(finalGap), 2048);
    EXPECT_LE(std::abs(a.TimingCorrection()), PskDemodulator::kTimingLimit);
}

TEST(PskDemodulator, SymbolRateLevelAndReset) {
    for (double baud : {31.25, 62.5}) {
        test::RecordingSymbolOutput out;
        PskDemodulator demod(11025, 1000.0, baud);
        demod.SetOutput(&out);
        PskSignalOptions o;
        o.baud = baud;
        const auto samples = SynthesizePsk(BpskPhases("", static_cast<int>(baud * 2), 0), o);
        demod.ProcessSamples(samples.data(), samples.size());
        EXPECT_NEAR(static_cast<double>(out.symbols.size()), baud * 2, 2.0) << baud;
        ASSERT_FALSE(out.symbols.empty());
        EXPECT_GT(out.symbols.back().level, 40);  // 30 + significant bits of a strong signal
        EXPECT_EQ(out.symbols.back().level, 30 + demod.Level());

        demod.ResetFilters();
        EXPECT_EQ(out.resets, 1);
        EXPECT_EQ(demod.SymbolPhase(), 0);
        EXPECT_EQ(demod.FrontEnd().CarrierPhase(), 0);
    }

    // Digital silence: level 30 and the scope's magnitude floor.
    BpskReceiver rx;
    const std::vector<std::int16_t> silence(11025, 0);
    rx.Feed(silence);
    ASSERT_FALSE(rx.scope.points.empty());
    EXPECT_EQ(rx.scope.points.back().magnitude, 10);
    EXPECT_EQ(rx.scope.points.back().channel, 1);
    EXPECT_EQ(rx.demod.Level(), 0);
}

TEST(BpskDecoder, ScopeShowsPhaseChangeAndMagnitude) {
    BpskReceiver rx;
    rx.Feed(SynthesizePsk(BpskPhases("", 100, 0), PskSignalOptions{}));
    ASSERT_GT(rx.scope.points.size(), 90U);
    const auto& p = rx.scope.points.back();
    // Reversals: the change is half a turn, read as a signed angle near -2^31 or 2^31.
    EXPECT_GT(std::abs(static_cast<double>(p.value)), 0.9 * 2147483648.0);
    EXPECT_GT(p.magnitude, 10);
}

}  // namespace
}  // namespace varkona
