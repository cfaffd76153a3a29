/*
 * Builds repeatable synthetic radio recordings for tests. RandomBand draws station descriptions
 * with call signs, texts, frequencies and strengths; MakeBand turns such descriptions into audio
 * by synthesizing the signals separately, scaling them against the noise and summing them.
 * Overdrive can then clip the finished audio. Randomness comes from generators seeded by the
 * caller's number, so the order of the draws is part of the result: adding or removing one changes
 * what follows it for the same seed.
 */
#include "support/BandRecording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <random>

#include "support/PskTestSignal.h"

namespace varkona::test {

namespace {

// FSK31 from the BPSK phases of the same Varicode: where BPSK reverses (a 0 bit) the FSK
// phase turns the other way.
std::vector<int> FskTurns(const std::vector<int>& bpsk) {
    // Phases a, a, b, b, a give turns +1, +1, -1, -1, +1: a change flips the direction and a
    // repeat keeps it.
    std::vector<int> turns;
    int direction = 1;
    for (std::size_t k = 0; k < bpsk.size(); ++k) {
        if (k > 0 && bpsk[k] != bpsk[k - 1]) {
            direction = -direction;
        }
        turns.push_back(direction);
    }
    return turns;
}

// The fsk31 flag overrides the mode. Modes other than Qpsk31 share the BPSK phases; their speed
// enters through Baud, not here.
std::vector<int> Phases(const BandSignalSpec& s) {
    if (s.fsk31) {
        return BpskPhases(s.text, s.idleBefore, s.idleAfter);
    }
    return s.mode == BandMode::Qpsk31 ? QpskPhases(s.text, s.inverted, s.idleBefore, s.idleAfter)
                                      : BpskPhases(s.text, s.idleBefore, s.idleAfter);
}

double Baud(const BandSignalSpec& s) {
    return s.fsk31 ? 31.25 : BandModeBaud(s.mode);
}

// A continuous-phase FSK31 transmission at `amplitude`.
std::vector<std::int16_t> SynthesizeFsk(const std::vector<int>& turns, double frequency,
                                        double startPhase, double drift, int sampleRate) {
    // Usually not a whole number: 352.8 samples at 11025 Hz. Deriving the symbol from n by
    // division keeps the rounding from adding up over a long text, and truncating the total keeps
    // k inside turns.
    const double samplesPerSymbol = sampleRate / 31.25;
    const auto total =
        static_cast<std::size_t>(static_cast<double>(turns.size()) * samplesPerSymbol);
    std::vector<std::int16_t> out(total);
    double phase = startPhase;
    for (std::size_t n = 0; n < total; ++n) {
        const auto k = static_cast<std::size_t>(static_cast<double>(n) / samplesPerSymbol);
        const double seconds = static_cast<double>(n) / sampleRate;
        // A shift of 31.25 / 4 = 7.8125 Hz turns the phase by a quarter cycle during one 32 ms
        // symbol. Adding to a running phase, instead of computing it from n, avoids jumps when the
        // frequency changes.
        const double hz = frequency + drift * seconds + turns[k] * 31.25 / 4.0;
        phase += 2.0 * M_PI * hz / sampleRate;
        out[n] = static_cast<std::int16_t>(std::lround(16000.0 * std::cos(phase)));
    }
    return out;
}

const std::array<const char*, 12> kNames = {"Hans", "Bob",    "Maria", "Ken",  "Olga", "Pierre",
                                            "Jan",  "Sakura", "Tom",   "Ines", "Raj",  "Eva"};
const std::array<const char*, 12> kPlaces = {"London", "Utah",  "Lyon",   "Osaka",
                                             "Turku",  "Porto", "Brno",   "Dallas",
                                             "Perth",  "Graz",  "Bergen", "Cork"};

std::string Qso(const std::string& call, const std::string& other, std::mt19937& rng) {
    const auto pick = [&rng](const auto& list) {
        return std::string(
            list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)]);
    };
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            return "CQ CQ CQ de " + call + " " + call + " " + call + " pse k\n";
        case 1:
            return other + " de " + call + " good evening, ur rst 599 599, name is " +
                   pick(kNames) + ", qth " + pick(kPlaces) + ". hw cpy? " + other + " de " + call +
                   " k\n";
        case 2:
            return other + " de " + call + " tnx for the report. rig is 100 w into a dipole, wx " +
                   "is cloudy. 73 es gud dx " + other + " de " + call + " sk\n";
        default:
            return "CQ DX CQ DX de " + call + " " + call + " ar k\n";
    }
}

}  // namespace

// Counts the idle symbols but not startSeconds: 100 symbols at 31.25 baud take 3.2 s.
double SignalSeconds(const BandSignalSpec& signal) {
    return static_cast<double>(Phases(signal).size()) / Baud(signal);
}

std::vector<std::int16_t> MakeBand(const std::vector<BandSignalSpec>& band, double seconds,
                                   unsigned seed, int sampleRate, double noiseRms) {
    // The requested length is a minimum; the loop below extends it for a signal that ends later,
    // so the mixing loop stays within the buffer.
    std::size_t total = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<std::vector<std::int16_t>> parts;
    for (std::size_t i = 0; i < band.size(); ++i) {
        const BandSignalSpec& s = band[i];
        // Different starting phases keep the signals from lining up at their first sample.
        const double startPhase = 0.7 * static_cast<double>(i);
        if (s.fsk31) {
            parts.push_back(SynthesizeFsk(FskTurns(Phases(s)), s.frequency, startPhase,
                                          s.driftHzPerSecond, sampleRate));
        } else {
            PskSignalOptions o;
            o.sampleRate = sampleRate;
            o.frequency = s.frequency;
            o.baud = BandModeBaud(s.mode);
            o.amplitude = 16000.0;
            o.startPhase = startPhase;
            o.driftHzPerSecond = s.driftHzPerSecond;
            parts.push_back(SynthesizePsk(Phases(s), o));
        }
        total = std::max(
            total, static_cast<std::size_t>(s.startSeconds * sampleRate) + parts.back().size());
    }
    std::vector<double> mix(total, 0.0);
    // White noise spreads its power evenly up to half the sample rate, and the signal-to-noise
    // ratio refers to the share in 3 kHz. With an rms of 1000 at 11025 Hz that is 1000000 * 3000 /
    // 5512.5, about 544218.
    const double noise3k = noiseRms * noiseRms * 3000.0 / (sampleRate / 2.0);
    for (std::size_t i = 0; i < band.size(); ++i) {
        const auto& p = parts[i];
        double power = 0.0;
        for (const std::int16_t v : p) {
            power += static_cast<double>(v) * v;
        }
        // The maximum avoids dividing by zero for an empty part, whose gain is then never applied.
        power /= static_cast<double>(std::max<std::size_t>(p.size(), 1));
        // The synthesis amplitude cancels out here. A steady tone of amplitude 16000 has power
        // 1.28e8, so at 0 dB against 544218 the gain is 0.0652 and the amplitude about 1043. The
        // noise level thus sets the signal levels too, and must be above zero.
        const double gain = std::sqrt(noise3k * std::pow(10.0, band[i].snrDb / 10.0) / power);
        const auto at = static_cast<std::size_t>(band[i].startSeconds * sampleRate);
        for (std::size_t n = 0; n < p.size(); ++n) {
            mix[at + n] += gain * p[n];
        }
    }
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, noiseRms);
    std::vector<std::int16_t> out(total);
    for (std::size_t n = 0; n < total; ++n) {
        // The limits are long because std::lround returns long and std::clamp needs a single type.
        // Sums beyond 16 bits clip instead of wrapping round.
        out[n] = static_cast<std::int16_t>(
            std::clamp(std::lround(mix[n] + noise(rng)), -32768L, 32767L));
    }
    return out;
}

// Joins a prefix of one to three characters, a digit and one to three letters, so a call has 3 to
// 7 characters.
std::string RandomCall(unsigned seed) {
    std::mt19937 rng(seed);
    const auto letter = [&rng] {
        return static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(rng));
    };
    const auto digit = [&rng] {
        return static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(rng));
    };
    std::string call;
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0:
            call = {letter()};
            break;
        case 1:
            call = {letter(), letter()};
            break;
        case 2:
            call = {digit(), letter()};
            break;
        default:
            call = {letter(), digit(), letter()};
            // The third character is drawn, dropped and drawn again. The extra draw advances the
            // generator, so the rest of the call depends on it.
            call.pop_back();
            call += letter();
    }
    call += digit();
    const int suffix = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int n = 0; n < suffix; ++n) {
        call += letter();
    }
    return call;
}

std::vector<BandSignalSpec> RandomBand(const RandomBandOptions& o, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> frequencies;
    // Candidates too close to an accepted frequency are rejected. The limit on tries ends the
    // search when the stations do not fit, so the band can hold fewer than asked for.
    for (int tries = 0; static_cast<int>(frequencies.size()) < o.stations && tries < 10000;
         ++tries) {
        const double f = o.lowHz + unit(rng) * (o.highHz - o.lowHz);
        if (std::none_of(frequencies.begin(), frequencies.end(),
                         [&](double g) { return std::abs(f - g) < o.minSpacingHz; })) {
            frequencies.push_back(f);
        }
    }
    std::vector<BandSignalSpec> band;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        BandSignalSpec s;
        // Half the stations on average are Qpsk31: kind 1 normal and kind 2 inverted. Kinds 0 and
        // 3 give Bpsk31 and Bpsk63.
        const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
        s.mode = kind == 0 ? BandMode::Bpsk31 : (kind == 3 ? BandMode::Bpsk63 : BandMode::Qpsk31);
        s.inverted = kind == 2;
        s.frequency = frequencies[i];
        s.snrDb = o.minDb + unit(rng) * (o.maxDb - o.minDb);
        s.startSeconds = unit(rng) * o.latestStart;
        // About three stations in ten drift, up or down; the rest hold their frequency.
        s.driftHzPerSecond =
            unit(rng) < 0.3 ? (2.0 * unit(rng) - 1.0) * o.maxDriftHzPerSecond : 0.0;
        // The offset of 500 separates the seeds of the two calls while there are at most 500
        // stations: seed 3 and station 2 use 3002 and 3502.
        s.call = RandomCall(seed * 1000u + static_cast<unsigned>(i));
        const std::string other = RandomCall(seed * 1000u + 500u + static_cast<unsigned>(i));
        // First text, then more until the recording is nearly over.
        s.text = Qso(s.call, other, rng);
        for (;;) {
            BandSignalSpec longer = s;
            longer.text += Qso(s.call, other, rng);
            // Text is added while the signal still ends at least 2 s before the recording does.
            // The first text stays even if it is too long, and MakeBand then lengthens the audio.
            if (s.startSeconds + SignalSeconds(longer) > o.seconds - 2.0) {
                break;
            }
            s = longer;
        }
        band.push_back(s);
    }
    return band;
}

void Overdrive(std::vector<std::int16_t>& audio, double overDb) {
    // Starting at 1 keeps the division below valid for empty or silent audio.
    int peak = 1;
    for (const std::int16_t v : audio) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    // Scales the peak to overDb above full scale. At 6 dB the factor is 1.995, so samples above
    // about half the old peak are flattened; at 0 dB the peak just reaches 32767.
    const double gain = 32767.0 * std::pow(10.0, overDb / 20.0) / peak;
    for (std::int16_t& v : audio) {
        v = static_cast<std::int16_t>(std::clamp(std::lround(gain * v), -32768L, 32767L));
    }
}

}  // namespace varkona::test
