#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PskTestSignal.h"
#include "RecordingOutputs.h"
#include "modem/BpskDecoder.h"
#include "modem/PskDemodulator.h"
#include "modem/QpskDecoder.h"

namespace varkona {
namespace {

const std::string kText =
    "CQ CQ CQ de TEST1 TEST1 pse k\r\n"
    "TEST2 de TEST1 good morning, thanks for the call. Name is Pat, QTH near the river, "
    "rig runs 30 W into a dipole. How copy? 599 599 73 and good DX. 0123456789 ?/=+-.,:\r\n"
    "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n";

// Edit distance between what was sent and the best-matching stretch of what was received
// (garbage before and after the transmission is free).
std::size_t CharacterErrors(const std::string& sent, const std::string& got) {
    std::vector<std::size_t> prev(got.size() + 1, 0);
    std::vector<std::size_t> cur(got.size() + 1);
    for (std::size_t i = 1; i <= sent.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= got.size(); ++j) {
            const std::size_t sub = prev[j - 1] + (sent[i - 1] == got[j - 1] ? 0 : 1);
            cur[j] = std::min({sub, prev[j] + 1, cur[j - 1] + 1});
        }
        std::swap(prev, cur);
    }
    return *std::min_element(prev.begin(), prev.end());
}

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
    PskDemodulator demod(o.sampleRate, o.frequency, baud);
    demod.SetOutput(qpsk ? static_cast<SymbolOutput*>(&qpskDecoder) : &bpsk);
    demod.ProcessSamples(samples.data(), samples.size());
    return static_cast<double>(CharacterErrors(kText, out.text)) / kText.size();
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
        EXPECT_LT(total / 3.0, 0.01) << tc.name << " at " << tc.snrDb << " dB";
    }
}

}  // namespace
}  // namespace varkona
