/*
 * Measures how many characters survive when a noisy synthetic PSK signal is demodulated and
 * decoded. Each run modulates the same text, adds noise from its own seed, and compares the
 * decoded text with what was sent. The test averages the runs of a case, so it judges the mean
 * rather than a single noise pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RecordingOutputs.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/receive/PskDemodulator.h"
#include "support/CharacterErrors.h"
#include "support/PskTestSignal.h"

namespace varkona {
namespace {

const std::string kText =
    "CQ CQ CQ de TEST1 TEST1 pse k\r\n"
    "TEST2 de TEST1 good morning, thanks for the call. Name is Pat, QTH near the river, "
    "rig runs 30 W into a dipole. How copy? 599 599 73 and good DX. 0123456789 ?/=+-.,:\r\n"
    "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";

double CharacterErrorRate(bool qpsk, double baud, double snrDb, unsigned seed) {
    test::PskSignalOptions o;
    o.baud = baud;
    o.amplitude = 2000.0;  // leaves room for the noise peaks
    o.snrDb = snrDb;
    o.seed = seed;
    const auto phases = qpsk ? test::QpskPhases(kText, false) : test::BpskPhases(kText);
    const auto samples = test::SynthesizePsk(phases, o);
    test::RecordingCharacterOutput out;
    BpskDecoder bpsk(0, &out);
    QpskDecoder qpskDecoder(0, &out);
    // Rate, frequency and baud match the signal exactly, so the errors measured come from noise
    // and not from mistuning.
    PskDemodulator demod(o.sampleRate, o.frequency, baud);
    // Both decoders write to `out`, but only the one connected here receives symbols.
    demod.SetOutput(qpsk ? static_cast<SymbolOutput*>(&qpskDecoder) : &bpsk);
    demod.ProcessSamples(samples.data(), samples.size());
    return test::CharacterErrorRate(kText, out.text);
}

TEST(PskNoise, CharacterErrorRateInGaussianNoise) {
    // SNR in a 3 kHz bandwidth; three seeds each. BPSK63 carries twice the bits in the same
    // noise, so it needs about 3 dB more than BPSK31.
    const struct {
        const char* name;
        bool qpsk;
        double baud;
        double snrDb;
    } cases[] = {
        {"BPSK31", false, 31.25, -8.0},
        {"BPSK31", false, 31.25, -10.0},
        {"QPSK31", true, 31.25, -8.0},
        {"BPSK63", false, 62.5, -7.0},
    };
    for (const auto& tc : cases) {
        double total = 0.0;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            total += CharacterErrorRate(tc.qpsk, tc.baud, tc.snrDb, seed);
        }
        // The limit is on the mean: rates of 0.02, 0.005 and 0 give 0.0083 and pass. EXPECT lets
        // the remaining cases run after a failure.
        EXPECT_LT(total / 3.0, 0.01) << tc.name << " at " << tc.snrDb << " dB";
    }
}

}  // namespace
}  // namespace varkona
