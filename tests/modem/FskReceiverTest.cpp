/*
 * Drives the FSK demodulator and the matching character decoder directly, without the engine, on
 * audio from the FSK test transmitter. Samples enter through Chain::Feed or ProcessSamples,
 * symbols go from the demodulator to the decoder chosen by mode, and characters collect in the
 * recording output. The tests vary start phase, tone order, leading silence and noise, then look
 * at quality, scope points and the tone averages. Each case builds a new Chain, so no lock or
 * average carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modem/FskTestSignal.h"
#include "modem/RecordingOutputs.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/codec/Fsk63Decoder.h"
#include "modem/receive/FskDemodulator.h"

namespace varkona {
namespace {

using test::AddNoise;
using test::CharacterErrorRate;
using test::RecordingCharacterOutput;
using test::TransmitFsk;
using test::TransmitFskSwapped;

constexpr int kRate = 11025;
constexpr double kFrequency = 1000.0;
// The FSK63 decoder needs a few words to find the bit phase; what it shows before is noise.
const std::string kWarmUp = "RYRYRYRYRYRY de ";
const std::string kText = "CQ CQ de DL1ABC: the quick brown fox jumps over the lazy dog 0123456789";

// One channel's FSK receive chain: demodulator into the decoder of its mode.
struct Chain {
    // The decoders and the demodulator are given pointers into this same object, so a Chain must
    // stay where it was built and must not be copied. Both decoders share out, but only the one
    // for the mode is given symbols.
    explicit Chain(ModemMode mode, int channel = 0)
        : demod(
              mode == ModemMode::Fsk63 ? FskDemodulator::Kind::Fsk63 : FskDemodulator::Kind::Fsk31,
              kRate, channel),
          bpsk(channel) {
        demod.SetFrequency(kFrequency);
        bpsk.SetCharacterOutput(&out);
        fsk63.SetOutput(&out, channel);
        // The cast is needed because the two decoder pointers differ in type and the conditional
        // must yield one.
        demod.SetOutput(mode == ModemMode::Fsk63 ? static_cast<SymbolOutput*>(&fsk63) : &bpsk);
    }
    void Feed(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
        for (std::size_t at = from; at < samples.size(); at += 512) {
            demod.ProcessSamples(samples.data() + at,
                                 std::min<std::size_t>(512, samples.size() - at));
        }
    }
    FskDemodulator demod;
    BpskDecoder bpsk;
    Fsk63Decoder fsk63;
    RecordingCharacterOutput out;
};

std::string ModeName(ModemMode mode) {
    return mode == ModemMode::Fsk63 ? "FSK63" : "FSK31";
}

TEST(FskReceiverTest, LoopsBackFromAnyStartingPhaseWithEitherToneOrder) {
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        const double samplesPerSymbol = kRate / (mode == ModemMode::Fsk63 ? 62.5 : 31.25);
        for (const bool swapped : {false, true}) {
            const auto signal = swapped ? TransmitFskSwapped(mode, kWarmUp + kText, kFrequency)
                                        : TransmitFsk(mode, kWarmUp + kText, kFrequency);
            // Start the receiver anywhere in the first symbols of the transmission.
            for (const double start : {0.0, 0.3, 1.55, 2.8, 4.1}) {
                Chain chain(mode);
                // In FSK31 a symbol is 11025 / 31.25 = 352.8 samples, so start 1.55 skips 546
                // samples and begins in mid-symbol.
                chain.Feed(signal, static_cast<std::size_t>(start * samplesPerSymbol));
                EXPECT_EQ(CharacterErrorRate(kText, chain.out.text), 0.0)
                    << ModeName(mode) << (swapped ? " swapped" : "") << " from symbol " << start
                    << ": " << chain.out.text;
            }
        }
    }
}

TEST(FskReceiverTest, LocksOnASignalStartingOutOfSilenceAtAnyOffset) {
    // The step out of digital silence gives wild phase changes that must not leave a tone
    // average where the signal never reaches it.
    const std::string text = "CQ CQ de DL1ABC DL1ABC pse k";
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        const auto signal = TransmitFsk(mode, text, 1200.0);
        int failures = 0;
        // Steps of 4 up to 356 samples cover slightly more than one FSK31 symbol (352.8) and two
        // of FSK63.
        for (std::size_t silence = 0; silence < 360; silence += 4) {
            std::vector<std::int16_t> samples(silence, 0);
            samples.insert(samples.end(), signal.begin(), signal.end());
            Chain chain(mode);
            chain.demod.SetFrequency(1200.0);
            chain.Feed(samples);
            // Stray characters around the text are accepted; the text itself must appear unbroken.
            if (chain.out.text.find(text) == std::string::npos) {
                ++failures;
                ADD_FAILURE() << ModeName(mode) << " after " << silence
                              << " samples of silence: " << chain.out.text;
            }
            // After the fourth failure the mode is given up, which keeps a general fault from
            // filling the log with 90 messages.
            if (failures > 3) {
                break;
            }
        }
    }
}

TEST(FskReceiverTest, DecodesThroughNoise) {
    // Below these SNRs (3 kHz bandwidth) the error rate rises past 1 %.
    struct Case {
        ModemMode mode;
        double snrDb;
    };
    for (const Case c : {Case{ModemMode::Fsk31, -5.0}, Case{ModemMode::Fsk63, -2.0}}) {
        const auto clean = TransmitFsk(c.mode, kWarmUp + kText, kFrequency);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            Chain chain(c.mode);
            // The gain of 0.25 leaves headroom for noise peaks; AddNoise measures the scaled
            // signal, so the SNR holds.
            chain.Feed(AddNoise(clean, 0.25, c.snrDb, seed));
            // kText has 71 characters, so a single wrong one would be 1.4 % and already fail.
            EXPECT_LT(CharacterErrorRate(kText, chain.out.text), 0.01)
                << ModeName(c.mode) << " seed " << seed << ": " << chain.out.text;
        }
    }
}

TEST(FskReceiverTest, FskThirtyOneIdleDecodesNothing) {
    // Lead-in, preamble and postamble only: idle reversals every symbol, then carrier.
    Chain chain(ModemMode::Fsk31);
    chain.Feed(AddNoise(TransmitFsk(ModemMode::Fsk31, "", kFrequency), 0.25, 10.0, 5));
    EXPECT_EQ(chain.out.text, "");
}

TEST(FskReceiverTest, QualityIsHighOnASignalAndFallsToZeroInSilence) {
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        const auto signal = TransmitFsk(mode, kWarmUp + kText, kFrequency);
        Chain chain(mode, 1);
        test::RecordingScopeOutput scope;
        chain.demod.SetScopeOutput(&scope);
        chain.Feed(std::vector<std::int16_t>(signal.begin(), signal.begin() + kRate * 3));
        EXPECT_GE(chain.demod.SignalQuality(), 25) << ModeName(mode);
        // One scope point per bit, marked with the channel.
        const double bits = 3 * (mode == ModemMode::Fsk63 ? 62.5 : 31.25);
        // Three seconds hold 93.75 bits in FSK31 and 187.5 in FSK63, so the count can't be exact.
        EXPECT_NEAR(static_cast<double>(scope.points.size()), bits, 3.0) << ModeName(mode);
        EXPECT_EQ(scope.points.back().channel, 1);
        EXPECT_GE(scope.points.back().magnitude, 10);

        // One second of silence follows on the same chain, so quality has to fall from its high
        // value, not just start at zero.
        chain.Feed(std::vector<std::int16_t>(kRate, 0));
        EXPECT_EQ(chain.demod.SignalQuality(), 0) << ModeName(mode);
        EXPECT_EQ(scope.points.back().magnitude, 10) << ModeName(mode);
    }
}

TEST(FskReceiverTest, EachDemodulatorKeepsItsOwnQuality) {
    for (const ModemMode mode : {ModemMode::Fsk31, ModemMode::Fsk63}) {
        const auto signal = TransmitFsk(mode, kWarmUp + kText, kFrequency);
        const std::vector<std::int16_t> silence(512, 0);
        Chain a(mode, 0);
        Chain b(mode, 1);
        // Interleaved block by block, as the engine runs channel A then channel B.
        for (std::size_t at = 0; at + 512 <= std::size_t{kRate} * 3; at += 512) {
            // Alternating the two objects would expose state shared between them: b's silence
            // would pull a's quality down, or a's signal would lift b's.
            a.demod.ProcessSamples(signal.data() + at, 512);
            b.demod.ProcessSamples(silence.data(), 512);
        }
        EXPECT_GE(a.demod.SignalQuality(), 25) << ModeName(mode);
        EXPECT_EQ(b.demod.SignalQuality(), 0) << ModeName(mode);
    }
}

TEST(FskReceiverTest, SettingTheCentreMovesBothToneAverages) {
    Chain chain(ModemMode::Fsk31);
    // The signal lies 3 Hz above the tuning so that the centre moves off zero; otherwise setting
    // it to 0 would prove nothing.
    chain.Feed(AddNoise(TransmitFsk(ModemMode::Fsk31, kText, kFrequency + 3.0), 0.25, 20.0, 2));
    const std::int32_t spacing = chain.demod.ToneAverage(1) - chain.demod.ToneAverage(0);
    ASSERT_NE(chain.demod.CentreValue(), 0);
    chain.demod.SetCentreValue(0);
    EXPECT_EQ(chain.demod.CentreValue(), 0);
    EXPECT_EQ(chain.demod.ToneAverage(1) - chain.demod.ToneAverage(0), spacing);
    // The averages are integers, so with an odd spacing they cannot lie exactly opposite each
    // other around 0 and their sum may be off by 1.
    EXPECT_LE(std::abs(chain.demod.ToneAverage(1) + chain.demod.ToneAverage(0)), 1);
}

}  // namespace
}  // namespace varkona
