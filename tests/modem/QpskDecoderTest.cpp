#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "RecordingOutputs.h"
#include "modem/codec/QpskCode.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/receive/PskDemodulator.h"
#include "support/PskTestSignal.h"

namespace varkona {
namespace {

using test::PskSignalOptions;
using test::QpskPhases;
using test::SynthesizePsk;

const std::string kText = "QPSK test: the quick brown fox 0123456789\r\n";

struct QpskReceiver {
    explicit QpskReceiver(bool inverted = false, double freq = 1000.0)
        : demod(11025, freq, 31.25), decoder(0, &text) {
        demod.SetOutput(&decoder);
        decoder.SetInverted(inverted);
    }
    PskDemodulator demod;
    test::RecordingCharacterOutput text;
    QpskDecoder decoder;
};

// Feeds ideal symbols (absolute phases in the transmitter's quarter turns) straight into a
// decoder; the receiver sees phases turning the other way.
void FeedSymbols(QpskDecoder& dec, const std::vector<int>& quarterTurns) {
    for (int k : quarterTurns) {
        const double rad = -k * M_PI / 2.0 + 0.2;
        dec.SymbolInput(static_cast<std::int32_t>(4.0e8 * std::cos(rad)),
                        static_cast<std::int32_t>(4.0e8 * std::sin(rad)), 50);
    }
}

TEST(QpskDecoder, ResetRestoresInitialTrellisAndDecodesIdleFirst) {
    test::RecordingCharacterOutput out;
    QpskDecoder dec(0, &out);
    const int m0[16] = {9, 10, 5, 7, 7, 5, 8, 9, 7, 5, 7, 6, 5, 4, 2, 0};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(dec.Metric(t), m0[t]) << t;
        EXPECT_EQ(dec.Path(t), static_cast<std::uint32_t>(t - 16)) << t;
    }
    // Whatever arrives, the first 20 decisions are 0 bits.
    std::mt19937 rng(7);
    std::vector<int> random(20);
    for (int& k : random) {
        k = static_cast<int>(rng() & 3U);
    }
    FeedSymbols(dec, random);
    EXPECT_EQ(dec.ZeroRun(), 20);
    EXPECT_EQ(out.text, "");

    dec.Reset();
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(dec.Metric(t), m0[t]) << t;
        EXPECT_EQ(dec.Path(t), static_cast<std::uint32_t>(t - 16)) << t;
    }
}

TEST(QpskDecoder, ViterbiCorrectsScatteredSymbolErrors) {
    auto phases = QpskPhases(kText, false);
    // Knock single symbols a quarter or half turn off, well apart.
    int errors = 0;
    for (std::size_t k = 50; k + 40 < phases.size(); k += 23) {
        const int hit = 1 + errors % 3;
        for (std::size_t j = k; j < phases.size(); ++j) {
            // Shifting all later phases turns one differential symbol into a wrong one.
            phases[j] = (phases[j] + hit) & 3;
        }
        ++errors;
    }
    ASSERT_GT(errors, 10);
    test::RecordingCharacterOutput out;
    QpskDecoder dec(0, &out);
    FeedSymbols(dec, phases);
    EXPECT_NE(out.text.find(kText), std::string::npos) << out.text;
}

TEST(QpskDecoder, LoopsBackThroughTheDemodulatorInBothSidebands) {
    const struct {
        bool txInverted;
        bool rxInverted;
        double freq;
        bool intact;
    } cases[] = {
        {false, false, 1000.0, true},
        {true, true, 1500.0, true},
        {false, true, 1000.0, false},
        {true, false, 1000.0, false},
    };
    for (const auto& tc : cases) {
        PskSignalOptions o;
        o.frequency = tc.freq;
        QpskReceiver rx(tc.rxInverted, tc.freq);
        const auto samples = SynthesizePsk(QpskPhases(kText, tc.txInverted), o);
        rx.demod.ProcessSamples(samples.data(), samples.size());
        EXPECT_EQ(rx.text.text.find(kText) != std::string::npos, tc.intact)
            << tc.txInverted << tc.rxInverted << ": " << rx.text.text;
        if (tc.intact) {
            EXPECT_EQ(rx.decoder.SignalQuality(), 31);
        }
    }
}

TEST(QpskDecoder, IdleDecodesNothingAndCarrierKeepsQualityHigh) {
    PskSignalOptions o;
    QpskReceiver rx;
    const auto idle = SynthesizePsk(QpskPhases("", false, 300, 0), o);
    const std::size_t half = idle.size() / 2;
    rx.demod.ProcessSamples(idle.data(), half);
    rx.text.text.clear();
    rx.demod.ProcessSamples(idle.data() + half, idle.size() - half);
    EXPECT_EQ(rx.text.text, "");
    EXPECT_GT(rx.decoder.ZeroRun(), 140);
    EXPECT_EQ(rx.decoder.SignalQuality(), 31);

    // No no-reversal rule here: a plain carrier is a clean QPSK signal of 0 symbols.
    QpskReceiver carrier;
    const auto tone = SynthesizePsk(std::vector<int>(100, 0), o);
    carrier.demod.ProcessSamples(tone.data(), tone.size());
    EXPECT_EQ(carrier.decoder.SignalQuality(), 31);
}

TEST(QpskDecoder, QuarterTurnJumpIsInvisible) {
    auto phases = QpskPhases(kText, false, 60);
    const std::size_t jumpAt = 60 + 40;  // inside the text
    for (std::size_t k = jumpAt; k < phases.size(); ++k) {
        phases[k] = (phases[k] + 1) & 3;
    }
    PskSignalOptions o;
    QpskReceiver rx;
    std::vector<std::int32_t> estimates;
    struct Tap : test::RecordingSymbolOutput {
        QpskDecoder* dec;
        std::vector<std::int32_t>* est;
        void SymbolInput(std::int32_t i, std::int32_t q, std::int32_t level) override {
            dec->SymbolInput(i, q, level);
            est->push_back(dec->PhaseOffsetEstimate());
        }
    } tap;
    tap.dec = &rx.decoder;
    tap.est = &estimates;
    rx.demod.SetOutput(&tap);
    const auto samples = SynthesizePsk(phases, o);
    rx.demod.ProcessSamples(samples.data(), samples.size());
    EXPECT_NE(rx.text.text.find(kText), std::string::npos) << rx.text.text;
    // No step in the estimate, which works modulo a quarter turn: a quarter turn taken whole
    // would move it by 200 x 65536 at once.
    for (std::size_t k = 40; k < estimates.size(); ++k) {
        EXPECT_LT(std::abs(estimates[k] - estimates[k - 1]), 4000000) << k;
    }
}

TEST(QpskDecoder, EstimateFollowsMistuningLikeBpsk) {
    for (double offset : {1.5, -1.5}) {
        PskSignalOptions o;
        o.frequency = 1000.0 + offset;
        QpskReceiver rx;
        const auto samples = SynthesizePsk(QpskPhases(kText, false), o);
        rx.demod.ProcessSamples(samples.data(), samples.size());
        EXPECT_NE(rx.text.text.find(kText), std::string::npos) << offset << rx.text.text;
        // Same sign convention as the BPSK estimate, which the AFC relies on.
        EXPECT_LT(rx.decoder.PhaseOffsetEstimate() * offset, 0.0) << offset;
    }
}

TEST(QpskDecoder, EstimateRetunesAReceiverThreeHertzOff) {
    // The AFC step (every 300 ms: move by 0.3 x estimate / 84934656 Hz, keep 70 %) fed from
    // this decoder. The estimate works modulo a quarter turn, so it captures errors up to about
    // 3.9 Hz at 31.25 Bd.
    for (double offset : {3.0, -3.0}) {
        PskSignalOptions o;
        o.frequency = 1000.0 + offset;
        const auto samples = SynthesizePsk(QpskPhases(kText, false, 120), o);
        QpskReceiver rx;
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

}  // namespace
}  // namespace varkona
