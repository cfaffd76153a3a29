#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "banddecoder/BandMode.h"

namespace varkona::test {

// One signal of a synthesized band.
struct BandSignalSpec {
    BandMode mode = BandMode::Bpsk31;
    bool inverted = false;
    // FSK31 instead of `mode`: the same Varicode, the phase turning a quarter turn up or down
    // over each symbol (a 0 bit turns the other way): no PSK signal.
    bool fsk31 = false;
    double frequency = 1000.0;  // Hz at the start
    double snrDb = 0.0;         // against the noise in a 3 kHz bandwidth
    double startSeconds = 0.0;
    double driftHzPerSecond = 0.0;
    std::string text;
    std::string call;     // the station's own call in `text` (for scoring), or empty
    int idleBefore = 40;  // symbols of idle before and after the text
    int idleAfter = 60;
};

// A band recording: the signals, each at its SNR, over white Gaussian noise of `noiseRms`
// (seeded), `seconds` long at least (longer when a signal runs past that).
std::vector<std::int16_t> MakeBand(const std::vector<BandSignalSpec>& band, double seconds,
                                   unsigned seed, int sampleRate = 11025, double noiseRms = 300.0);

// Seconds a signal's transmission lasts.
double SignalSeconds(const BandSignalSpec& signal);

// A blind busy band: stations at random frequencies (at least `minSpacingHz` apart), random
// S/N, random modes (QPSK31 in either sideband), starting at random within `latestStart`
// seconds, some drifting, each sending random QSO text with its own call until about two
// seconds before the end.
struct RandomBandOptions {
    int stations = 12;
    double seconds = 30.0;
    double minDb = -12.0;
    double maxDb = 12.0;
    double lowHz = 300.0;
    double highHz = 3300.0;
    double minSpacingHz = 75.0;
    double latestStart = 10.0;
    double maxDriftHzPerSecond = 0.1;
};
std::vector<BandSignalSpec> RandomBand(const RandomBandOptions& options, unsigned seed);

// A random call sign ("K1ABC", "DL2XY", "9A4QRP"-like).
std::string RandomCall(unsigned seed);

// Overdrives a recording: scales it so that its peak would stand `overDb` above full scale
// and clips it there, as a sound card driven too hard does.
void Overdrive(std::vector<std::int16_t>& audio, double overDb);

}  // namespace varkona::test
