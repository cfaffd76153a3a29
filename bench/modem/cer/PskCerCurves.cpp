// Character error rate against signal-to-noise ratio for the fixed-point ("standard") and the
// weak-signal PSK receivers, BPSK31, QPSK31 and BPSK63, in white Gaussian noise. The SNR is the
// signal's mean power over the noise power in a 3 kHz bandwidth. Each run is a fresh random
// QSO-like text of about 600 characters, sent after a random stretch of noise alone, with a
// random carrier phase and a carrier up to 1.5 Hz off the receiver's frequency. Prints one
// Markdown table per mode (pooled CER and the worst single run) and the SNR where each
// receiver crosses 1 % CER.
//
// Then a table of impaired signals at -6 dB (sent by the program's own transmitter, received
// through the modem engine) with the CER of both receivers.
//
//   bench_psk_cer [--from DB] [--to DB] [--step DB] [--chars N] [--mode bpsk31|qpsk31|bpsk63]
//                 [--receiver standard|weak|both] [--seeds N] [--impairments-only]
//                 [--no-impairments]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "LoopbackSupport.h"
#include "modem/codec/BpskDecoder.h"
#include "modem/codec/CharacterOutput.h"
#include "modem/codec/QpskDecoder.h"
#include "modem/codec/VaricodeTable.h"
#include "modem/receive/PskDemodulator.h"
#include "modem/receive/WeakPskReceiver.h"
#include "support/PskTestSignal.h"

namespace {

using namespace varkona;

// Picked by seed % 4 in Measure() and ImpairedRate(), so the divisor there must follow the number
// of entries.
const char* const kTexts[] = {
    "CQ CQ CQ de TEST1 TEST1 TEST1 pse k\r\n",
    "TEST2 de TEST1 good morning and thanks for the call. Name is Pat, QTH near the river. "
    "Rig runs 30 W into a dipole at 10 m. How copy? BTU TEST2 de TEST1 k\r\n",
    "Your RST 599 599, the weather here is cold and wet, 4 degrees C. 73 and good DX!\r\n",
    "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX 0123456789 ?/=+-.,:\r\n",
};

const char* const kWords[] = {
    "the",      "and",    "de",      "TNX",    "for",      "call",   "name",    "is",   "QTH",
    "near",     "rig",    "antenna", "dipole", "yagi",     "W",      "RST",     "599",  "579",
    "weather",  "here",   "cold",    "sunny",  "rain",     "temp",   "C",       "73",   "good",
    "DX",       "BTU",    "pse",     "k",      "KN",       "hw",     "cpy?",    "OM",   "QSL",
    "via",      "bureau", "direct",  "fine",   "business", "thanks", "report",  "very", "signal",
    "noise",    "band",   "today",   "first",  "contact",  "with",   "you",     "my",   "station",
    "computer", "sound",  "card",    "PSK",    "mode",     "Linux",  "running", "Hz",   "14070",
    "7035",     "3580",   "grid",    "JO62",   "FN31",     "IO91",   "op",      "Pat",  "Kim",
    "Jo",       "Alex",   "age",     "years",  "licensed", "since",  "1998",    "2011", "QRZ?",
};

std::string RandomText(std::mt19937& rng, std::size_t length) {
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> coin(0, 99);
    std::string text = "TEST2 de TEST1 ";
    while (text.size() < length) {
        // Of 100 draws, on average 4 give the call exchange, 4 a full stop, 2 a comma, 3 a line
        // break and 87 a word with a space.
        const int c = coin(rng);
        if (c < 4) {
            text += "TEST2 de TEST1 ";
        } else if (c < 8) {
            text += ". ";
        } else if (c < 10) {
            text += ", ";
        } else if (c < 13) {
            text += "\r\n";
        } else {
            text += kWords[word(rng)];
            text += ' ';
        }
    }
    // Added after the length check, so the text is always longer than asked: for 600 it has 603 to
    // 617 characters.
    text += "k\r\n";
    return text;
}

struct Mode {
    const char* name;
    bool qpsk;
    double baud;
};
// Same order as kModeOf, because ImpairedRate() uses one index for both tables; PrintImpairments()
// prints its columns in this order too.
constexpr Mode kModes[] = {
    {"BPSK31", false, 31.25}, {"QPSK31", true, 31.25}, {"BPSK63", false, 62.5}};

class Text : public CharacterOutput {
public:
    void Character(int, int code) override { text.push_back(static_cast<char>(code)); }
    std::string text;
};

// Error tally of one receiver under one condition. The rate is pooled, so longer runs weigh more:
// 6 errors in 600 characters and 30 in 300 give 36 / 900 = 0.04, with `worst` at 0.1.
struct Point {
    std::size_t errors = 0;
    std::size_t chars = 0;
    double worst = 0.0;
    // An empty tally reads as 0, which is also what the table shows for a receiver that was not
    // selected.
    double Rate() const { return chars == 0 ? 0.0 : static_cast<double>(errors) / chars; }
    void Add(std::size_t e, std::size_t n) {
        errors += e;
        chars += n;
        worst = std::max(worst, static_cast<double>(e) / static_cast<double>(n));
    }
};

enum class Which { Standard, Weak, Both };

// One run: noise alone for a random time, then the signal; the noise power follows the
// signal's mean power while it is on.
std::vector<std::int16_t> NoisySignal(const Mode& mode, double snr, unsigned seed,
                                      const std::string& text) {
    // One generator drives phase, frequency, lead-in and noise in that order, so adding or moving
    // a draw changes every later value for the same seed.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    test::PskSignalOptions o;
    o.baud = mode.baud;
    o.amplitude = 1000.0;
    o.startPhase = 2.0 * M_PI * unit(rng);
    // Between 998.5 and 1001.5 Hz, while Measure() keeps both receivers at 1000 Hz.
    o.frequency = 1000.0 + 3.0 * (unit(rng) - 0.5);
    const auto phases =
        mode.qpsk ? test::QpskPhases(text, false, 40, 100) : test::BpskPhases(text, 40, 80);
    // The clean signal first; the noise is added here to the lead-in as well.
    const auto clean = test::SynthesizePsk(phases, o);
    // Taken from the clean signal without the lead-in, whose silence would lower the mean and with
    // it the noise.
    double power = 0.0;
    for (const std::int16_t s : clean) {
        power += static_cast<double>(s) * s;
    }
    power /= static_cast<double>(clean.size());
    const auto lead = static_cast<std::size_t>((0.3 + unit(rng)) * o.sampleRate);
    // White noise fills the band up to half the sample rate, but the SNR is defined over 3 kHz, so
    // the power is scaled by the ratio of the two. At 11 025 samples per second that is 5512.5 /
    // 3000 = 1.84; at -6 dB the noise power is then 3.98 * 1.84 = 7.3 times the signal's.
    const double noisePower = power / std::pow(10.0, snr / 10.0) * (o.sampleRate / 2.0) / 3000.0;
    std::normal_distribution<double> noise(0.0, std::sqrt(noisePower));
    std::vector<std::int16_t> out(lead + clean.size());
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double v = (n >= lead ? clean[n - lead] : 0.0) + noise(rng);
        // Noise peaks saturate here; converted without the clamp, they could wrap round to the
        // opposite sign.
        out[n] = static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    return out;
}

// The receivers on the same noisy signals until `minChars` characters have been sent (and at
// least `minRuns` runs made).
void Measure(const Mode& mode, double snr, std::size_t minChars, std::size_t minRuns,
             std::size_t textLength, Which which, Point& standard, Point& weak) {
    // Seeds restart at 1 in each call, so every SNR point goes through the same sequence of texts.
    unsigned seed = 1;
    std::size_t sent = 0;
    // Both minimums must be met. With 3000 characters and texts of length 600, four runs send at
    // most 2468 characters and five at least 3015, so five runs are made.
    for (std::size_t run = 0; sent < minChars || run < minRuns; ++run, ++seed) {
        std::mt19937 textRng(seed * 31u + 7u);
        const std::string text =
            textLength == 0 ? std::string(kTexts[seed % 4]) : RandomText(textRng, textLength);
        // The SNR enters the seed so that the points do not share one noise sequence: run 1 uses
        // 7919 + 460 = 8379 at -4 dB and 7919 + 450 = 8369 at -5 dB.
        const auto samples = NoisySignal(
            mode, snr, seed * 7919u + static_cast<unsigned>(std::lround((snr + 50.0) * 10.0)),
            text);
        sent += text.size();
        // Both receivers get the same samples, so a difference between them does not come from
        // different noise. Each is built anew for every run and carries no state over.
        if (which != Which::Weak) {
            Text a;
            BpskDecoder bpsk(0, &a);
            QpskDecoder qpsk(0, &a);
            PskDemodulator demod(11025, 1000.0, mode.baud);
            // Both decoders exist, but only the one for this mode is connected. The cast gives the
            // conditional a common type, as the two decoder pointers have none of their own.
            demod.SetOutput(mode.qpsk ? static_cast<SymbolOutput*>(&qpsk) : &bpsk);
            for (std::size_t at = 0; at < samples.size(); at += 512) {
                demod.ProcessSamples(samples.data() + at,
                                     std::min<std::size_t>(512, samples.size() - at));
            }
            standard.Add(test::CharacterErrors(text, a.text), text.size());
        }
        if (which != Which::Standard) {
            Text b;
            WeakPskReceiver rx(0, 11025, 1000.0, mode.baud);
            rx.SetQpsk(mode.qpsk);
            rx.SetDecoderAidedTracking(true);  // as a receive channel runs it
            rx.SetCharacterOutput(&b);
            for (std::size_t at = 0; at < samples.size(); at += 512) {
                rx.Process({samples.data() + at, std::min<std::size_t>(512, samples.size() - at)});
            }
            weak.Add(test::CharacterErrors(text, b.text), text.size());
        }
    }
}

enum class Impairment { Clean, FiveHz, TenHzAfc, Drift, Clock, NoPreamble };
// Row order and titles of the second table. A new entry also needs its own branch in
// ImpairedRate(); otherwise it is measured as an ordinary signal with noise.
constexpr struct {
    Impairment what;
    const char* name;
} kImpairments[] = {
    {Impairment::Clean, "clean"},
    {Impairment::FiveHz, "5 Hz off, no AFC"},
    {Impairment::TenHzAfc, "10 Hz off, AFC"},
    {Impairment::Drift, "drift 10 Hz/min, AFC"},
    {Impairment::Clock, "sample clock 100 ppm fast"},
    {Impairment::NoPreamble, "no idle preamble"},
};
constexpr ModemMode kModeOf[] = {ModemMode::Bpsk31, ModemMode::Qpsk31, ModemMode::Bpsk63};

// CER of one receiver on one impaired signal at -6 dB, over several seeds: pooled and worst.
Point ImpairedRate(std::size_t modeIndex, Impairment what, PskReceiverKind receiver) {
    const Mode& mode = kModes[modeIndex];
    Point p;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        // Eight seeds use each of the four texts twice.
        const std::string text = kTexts[seed % 4];
        test::AirOptions tx;
        tx.mode = kModeOf[modeIndex];
        // Copied before tx.frequency is changed below, so the receiver stays on the nominal
        // frequency and the offset becomes a real mistuning.
        test::AirOptions rx = tx;
        rx.receiver = receiver;
        std::vector<std::int16_t> samples;
        // These two need control over drift or idle length, so they are synthesised directly and
        // get their noise through snrDb. The others go through test::Transmit and have noise added
        // afterwards.
        if (what == Impairment::Drift || what == Impairment::NoPreamble) {
            test::PskSignalOptions o;
            o.baud = mode.baud;
            o.amplitude = 2000.0;
            o.snrDb = what == Impairment::Clean ? 1000.0 : -6.0;
            o.seed = seed;
            // Spreads the start phases from 0.9 to 7.2 rad, a little more than a full turn.
            o.startPhase = 0.9 * seed;
            if (what == Impairment::Drift) {
                o.driftHzPerSecond = 10.0 / 60.0;
                rx.afc = true;
            }
            const int idle = what == Impairment::NoPreamble ? 0 : 40;
            samples = test::SynthesizePsk(mode.qpsk ? test::QpskPhases(text, false, idle, 100)
                                                    : test::BpskPhases(text, idle, 80),
                                          o);
        } else {
            if (what == Impairment::FiveHz) {
                tx.frequency = 1005.0;
            } else if (what == Impairment::TenHzAfc) {
                // Even seeds are 10 Hz low and odd ones 10 Hz high, four runs each, so that AFC is
                // tried in both directions.
                tx.frequency = seed % 2 == 0 ? 990.0 : 1010.0;
                rx.afc = true;
            }
            samples = test::Transmit(text, tx);
            if (what == Impairment::Clock) {
                // Done before the noise is added, so that the clock error affects the signal but
                // not the noise.
                samples = test::ShiftClock(samples, 100.0);
            }
            if (what != Impairment::Clean) {
                test::AddNoise(samples, 11025, -6.0, seed);
            }
        }
        p.Add(test::CharacterErrors(text, test::Receive(samples, rx).text), text.size());
    }
    return p;
}

void PrintImpairments(const char* only) {
    std::printf(
        "\nImpaired signals at -6 dB (clean: no noise), 8 runs each; CER standard / "
        "weak (worst run in brackets)\n\n");
    std::printf("| Signal | BPSK31 | QPSK31 | BPSK63 |\n|---|---|---|---|\n");
    for (const auto& imp : kImpairments) {
        std::printf("| %s |", imp.name);
        for (std::size_t m = 0; m < 3; ++m) {
            // A mode that is left out still prints a cell, so the table keeps its three columns.
            if (only != nullptr && strcasecmp(only, kModes[m].name) != 0) {
                std::printf(" - |");
                continue;
            }
            // Both receivers run here whatever --receiver says. The figure in brackets is the weak
            // receiver's worst run.
            const Point s = ImpairedRate(m, imp.what, PskReceiverKind::Standard);
            const Point w = ImpairedRate(m, imp.what, PskReceiverKind::Weak);
            std::printf(" %.3f / %.3f (%.3f) |", s.Rate(), w.Rate(), w.worst);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// SNR where the curve first rises above 1 % (linear interpolation in log CER), or NaN.
double Crossing(const std::vector<double>& snr, const std::vector<double>& cer) {
    for (std::size_t i = 1; i < snr.size(); ++i) {
        // snr runs downwards: find the first point above 1 %, coming from the strong end.
        if (cer[i - 1] <= 0.01 && cer[i] > 0.01) {
            // The logarithm of 0 is minus infinity, so an error-free point is counted as 1e-4.
            const double a = std::log10(std::max(cer[i - 1], 1e-4));
            const double b = std::log10(cer[i]);
            // How far the 1 % level, log CER -2, lies on the way from point i - 1 to i. With 0.005
            // at -8 dB and 0.02 at -9 dB, a = -2.30 and b = -1.70, so t = 0.5 and the result is
            // -8.5 dB.
            const double t = (-2.0 - a) / (b - a);
            return snr[i - 1] + t * (snr[i] - snr[i - 1]);
        }
    }
    // Reached when the rate never climbs past 1 %, or is above it from the first point on. A
    // receiver that was not run has rates of 0 and ends here too.
    return NAN;
}

}  // namespace

int main(int argc, char** argv) {
    double from = -4.0;
    double to = -15.0;
    double step = 1.0;
    std::size_t chars = 3000;
    // The least number of runs per point; at 0 the character count alone decides.
    std::size_t seeds = 0;
    std::size_t textLength = 600;
    const char* only = nullptr;
    Which which = Which::Both;
    bool impairmentsOnly = false;
    bool impairments = true;
    for (int i = 1; i < argc; ++i) {
        // The options without a value are tested first, because whatever is left must have one. A
        // last argument with nothing after it is refused before its name is looked at.
        if (std::strcmp(argv[i], "--impairments-only") == 0) {
            impairmentsOnly = true;
            continue;
        }
        if (std::strcmp(argv[i], "--no-impairments") == 0) {
            impairments = false;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--from") == 0) {
            from = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--to") == 0) {
            to = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--step") == 0) {
            step = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--chars") == 0) {
            chars = static_cast<std::size_t>(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--seeds") == 0) {
            seeds = static_cast<std::size_t>(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--text-length") == 0) {
            textLength = static_cast<std::size_t>(std::atol(argv[++i]));
        } else if (std::strcmp(argv[i], "--mode") == 0) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--receiver") == 0) {
            const std::string r = argv[++i];
            // Any word other than standard or weak selects both.
            which = r == "standard" ? Which::Standard : r == "weak" ? Which::Weak : Which::Both;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    VaricodeTable::Build();
    for (const Mode& mode : kModes) {
        if (impairmentsOnly) {
            break;
        }
        if (only != nullptr && strcasecmp(only, mode.name) != 0) {
            continue;
        }
        std::printf("\n%s, at least %zu characters and %zu runs per point\n\n", mode.name, chars,
                    seeds);
        std::printf(
            "| SNR dB | standard CER | worst run | weak CER | worst run |\n"
            "|---|---|---|---|---|\n");
        std::vector<double> snrs;
        std::vector<double> a;
        std::vector<double> b;
        // Runs from strong to weak signals, the order Crossing() relies on. The 1e-9 keeps the
        // last point when repeated subtraction of a step such as 0.1 lands just below `to`.
        for (double snr = from; snr >= to - 1e-9; snr -= step) {
            Point standard;
            Point weak;
            Measure(mode, snr, chars, seeds, textLength, which, standard, weak);
            std::printf("| %.1f | %.4f | %.3f | %.4f | %.3f |\n", snr, standard.Rate(),
                        standard.worst, weak.Rate(), weak.worst);
            std::fflush(stdout);
            snrs.push_back(snr);
            a.push_back(standard.Rate());
            b.push_back(weak.Rate());
        }
        std::printf("\n1 %% CER crossed at: standard %.1f dB, weak %.1f dB\n", Crossing(snrs, a),
                    Crossing(snrs, b));
    }
    if (impairments) {
        PrintImpairments(only);
    }
    return 0;
}
