// Character error rate against signal-to-noise ratio for the fixed-point ("standard") and the
// weak-signal PSK receivers, BPSK31, QPSK31 and BPSK63, in white Gaussian noise. The SNR is the
// signal's mean power over the noise power in a 3 kHz bandwidth. Prints one Markdown table per
// mode and the SNR where each receiver crosses 1 % CER.
//
// Then a table of impaired signals at -6 dB (sent by the program's own transmitter, received
// through the modem engine) with the CER of both receivers.
//
//   bench_psk_cer [--from DB] [--to DB] [--step DB] [--chars N] [--mode bpsk31|qpsk31|bpsk63]
//                 [--impairments-only]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const char* const kTexts[] = {
    "CQ CQ CQ de TEST1 TEST1 TEST1 pse k\r\n",
    "TEST2 de TEST1 good morning and thanks for the call. Name is Pat, QTH near the river. "
    "Rig runs 30 W into a dipole at 10 m. How copy? BTU TEST2 de TEST1 k\r\n",
    "Your RST 599 599, the weather here is cold and wet, 4 degrees C. 73 and good DX!\r\n",
    "the quick brown fox jumps over the lazy dog THE QUICK BROWN FOX 0123456789 ?/=+-.,:\r\n",
};

struct Mode {
    const char* name;
    bool qpsk;
    double baud;
};
constexpr Mode kModes[] = {
    {"BPSK31", false, 31.25}, {"QPSK31", true, 31.25}, {"BPSK63", false, 62.5}};

class Text : public CharacterOutput {
public:
    void Character(int, int code) override { text.push_back(static_cast<char>(code)); }
    std::string text;
};

// Edit distance between `sent` and the best-matching stretch of `got`.
std::size_t Errors(const std::string& sent, const std::string& got) {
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

struct Point {
    std::size_t errors = 0;
    std::size_t chars = 0;
    double Rate() const { return chars == 0 ? 0.0 : static_cast<double>(errors) / chars; }
};

// Both receivers on the same noisy signals until `minChars` characters have been sent.
void Measure(const Mode& mode, double snr, std::size_t minChars, Point& standard, Point& weak) {
    unsigned seed = 1;
    while (standard.chars < minChars) {
        const std::string text = kTexts[seed % 4];
        test::PskSignalOptions o;
        o.baud = mode.baud;
        o.amplitude = 1000.0;
        o.snrDb = snr;
        o.seed = seed * 7919u + static_cast<unsigned>(std::lround((snr + 50.0) * 10.0));
        o.startPhase = 0.37 * seed;
        o.frequency = 1000.0;
        const auto phases =
            mode.qpsk ? test::QpskPhases(text, false, 40, 100) : test::BpskPhases(text, 40, 80);
        const auto samples = test::SynthesizePsk(phases, o);

        Text a;
        BpskDecoder bpsk(0, &a);
        QpskDecoder qpsk(0, &a);
        PskDemodulator demod(o.sampleRate, o.frequency, mode.baud);
        demod.SetOutput(mode.qpsk ? static_cast<SymbolOutput*>(&qpsk) : &bpsk);
        Text b;
        WeakPskReceiver rx(0, o.sampleRate, o.frequency, mode.baud);
        rx.SetQpsk(mode.qpsk);
        rx.SetCharacterOutput(&b);
        for (std::size_t at = 0; at < samples.size(); at += 512) {
            const std::size_t n = std::min<std::size_t>(512, samples.size() - at);
            demod.ProcessSamples(samples.data() + at, n);
            rx.ProcessSamples(samples.data() + at, n);
        }
        standard.errors += Errors(text, a.text);
        standard.chars += text.size();
        weak.errors += Errors(text, b.text);
        weak.chars += text.size();
        ++seed;
    }
}

enum class Impairment { Clean, FiveHz, TenHzAfc, Drift, Clock, NoPreamble };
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

// CER of one receiver on one impaired signal at -6 dB, over several seeds.
double ImpairedRate(std::size_t modeIndex, Impairment what, PskReceiverKind receiver) {
    const Mode& mode = kModes[modeIndex];
    std::size_t errors = 0;
    std::size_t sent = 0;
    for (unsigned seed = 1; seed <= 5; ++seed) {
        const std::string text = kTexts[seed % 4];
        test::AirOptions tx;
        tx.mode = kModeOf[modeIndex];
        test::AirOptions rx = tx;
        rx.receiver = receiver;
        std::vector<std::int16_t> samples;
        if (what == Impairment::Drift || what == Impairment::NoPreamble) {
            test::PskSignalOptions o;
            o.baud = mode.baud;
            o.amplitude = 2000.0;
            o.snrDb = what == Impairment::Clean ? 1000.0 : -6.0;
            o.seed = seed;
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
                tx.frequency = 990.0;
                rx.afc = true;
            }
            samples = test::Transmit(text, tx);
            if (what == Impairment::Clock) {
                samples = test::ShiftClock(samples, 100.0);
            }
            if (what != Impairment::Clean) {
                test::AddNoise(samples, 11025, -6.0, seed);
            }
        }
        errors += Errors(text, test::Receive(samples, rx).text);
        sent += text.size();
    }
    return static_cast<double>(errors) / static_cast<double>(sent);
}

void PrintImpairments() {
    std::printf("\nImpaired signals at -6 dB (clean: no noise), CER standard / weak\n\n");
    std::printf("| Signal | BPSK31 | QPSK31 | BPSK63 |\n|---|---|---|---|\n");
    for (const auto& imp : kImpairments) {
        std::printf("| %s |", imp.name);
        for (std::size_t m = 0; m < 3; ++m) {
            std::printf(" %.3f / %.3f |", ImpairedRate(m, imp.what, PskReceiverKind::Standard),
                        ImpairedRate(m, imp.what, PskReceiverKind::Weak));
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// SNR where the curve first falls to 1 % (linear interpolation in log CER), or NaN.
double Crossing(const std::vector<double>& snr, const std::vector<double>& cer) {
    for (std::size_t i = 1; i < snr.size(); ++i) {
        // snr runs downwards: find the first point above 1 %, coming from the strong end.
        if (cer[i - 1] <= 0.01 && cer[i] > 0.01) {
            const double a = std::log10(std::max(cer[i - 1], 1e-4));
            const double b = std::log10(cer[i]);
            const double t = (-2.0 - a) / (b - a);
            return snr[i - 1] + t * (snr[i] - snr[i - 1]);
        }
    }
    return NAN;
}

}  // namespace

int main(int argc, char** argv) {
    double from = -4.0;
    double to = -14.0;
    double step = 1.0;
    std::size_t chars = 3000;
    const char* only = nullptr;
    bool impairmentsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--impairments-only") == 0) {
            impairmentsOnly = true;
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
        } else if (std::strcmp(argv[i], "--mode") == 0) {
            only = argv[++i];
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
        std::printf("\n%s, at least %zu characters per point\n\n", mode.name, chars);
        std::printf("| SNR dB | standard CER | weak CER |\n|---|---|---|\n");
        std::vector<double> snrs;
        std::vector<double> a;
        std::vector<double> b;
        for (double snr = from; snr >= to - 1e-9; snr -= step) {
            Point standard;
            Point weak;
            Measure(mode, snr, chars, standard, weak);
            std::printf("| %.1f | %.4f | %.4f |\n", snr, standard.Rate(), weak.Rate());
            std::fflush(stdout);
            snrs.push_back(snr);
            a.push_back(standard.Rate());
            b.push_back(weak.Rate());
        }
        std::printf("\n1 %% CER crossed at: standard %.1f dB, weak %.1f dB\n", Crossing(snrs, a),
                    Crossing(snrs, b));
    }
    if (only == nullptr) {
        PrintImpairments();
    }
    return 0;
}
