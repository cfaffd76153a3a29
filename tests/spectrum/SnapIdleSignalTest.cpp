#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "spectrum/LevelHistory.h"
#include "spectrum/SnapSeek.h"
#include "spectrum/SpectrumAnalyser.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
constexpr double kHzPerBin = kRate / 2048.0;
constexpr double kPi = 3.14159265358979323846;

// Level history of an idle BPSK signal (phase reversals every symbol: two tones
// half the baud rate either side of the centre) in seeded white noise.
LevelHistory IdleSignalHistory(double centreHz, double baud, double snrDb, unsigned seed,
                               double upperGain = 1.0) {
    SpectrumAnalyser analyser;
    LevelHistory history;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double noiseRms = 600.0;
    // SNR in a 3 kHz bandwidth, the usual way to state it on the air.
    const double signalRms =
        noiseRms * std::sqrt(3000.0 / (kRate / 2.0)) * std::pow(10.0, snrDb / 20.0);
    std::vector<std::int16_t> block(512);
    long n = 0;
    for (int line = 0; line < 8; ++line) {
        do {
            for (auto& s : block) {
                const double t = static_cast<double>(n++) / kRate;
                const double v =
                    signalRms * (std::cos(2 * kPi * (centreHz - baud / 2) * t) +
                                 upperGain * std::cos(2 * kPi * (centreHz + baud / 2) * t + 0.3)) +
                    noiseRms * noise(rng);
                s = static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
            }
        } while (!analyser.Collect(block));
        history.StoreLine(analyser.ComputeLevelLine(kFftWindowHann), kSpectrumBins);
        analyser.ClearReady();
    }
    return history;
}

struct IdleCase {
    double baud;
    double snrDb;      // in 3 kHz
    double upperGain;  // the upper tone's amplitude against the lower one's
};

// A click anywhere within 14 Hz of an idle signal's centre, at any strength the
// decoder copies and with one tone up to 6 dB weaker than the other, lands
// within 2 Hz of the centre: never on one of the two tones.
TEST(SnapToSignal, ClickBesideAnIdleSignalLandsOnItsCentre) {
    const IdleCase cases[] = {
        {31.25, 10.0, 1.0}, {31.25, -3.0, 1.0}, {31.25, -9.0, 1.0}, {31.25, -3.0, 0.5},
        {31.25, -9.0, 0.5}, {31.25, -9.0, 0.7}, {62.5, 10.0, 1.0},  {62.5, -3.0, 1.0},
        {62.5, -9.0, 1.0},  {62.5, -3.0, 0.5},  {62.5, -9.0, 0.5},  {62.5, -9.0, 1.4},
    };
    const double centre = 1500.0;
    unsigned seed = 1;
    for (const IdleCase& c : cases) {
        const LevelHistory h = IdleSignalHistory(centre, c.baud, c.snrDb, seed++, c.upperGain);
        const SnapOptions on{kRate, false, true, false, c.baud > 40};
        for (int offset = -14; offset <= 14; ++offset) {
            const int bin = static_cast<int>(std::lround((centre + offset) / kHzPerBin));
            EXPECT_NEAR(SnapToSignal(h, bin, on), centre, 2.0)
                << c.baud << " baud, " << c.snrDb << " dB, tone ratio " << c.upperGain
                << ", clicked " << offset << " Hz off";
        }
    }
}

// A lone carrier is its own centre: the pair rule needs a partner tone.
TEST(SnapToSignal, LoneCarrierStaysPut) {
    const LevelHistory h = IdleSignalHistory(1500.0, 31.25, 0.0, 9, 0.0);
    const SnapOptions on{kRate, false, true, false};
    for (int offset : {-10, -4, 0, 4, 10}) {
        const int bin = static_cast<int>(std::lround((1500.0 - 15.625 + offset) / kHzPerBin));
        EXPECT_NEAR(SnapToSignal(h, bin, on), 1500.0 - 15.625, 1.0) << offset;
    }
}

}  // namespace
}  // namespace varkona
