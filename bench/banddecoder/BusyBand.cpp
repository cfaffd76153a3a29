/*
 * Builds a repeatable synthetic band for benchmarks. One function derives every signal's spec from
 * its index alone, without random numbers. The other passes those specs to test::MakeBand, and the
 * seed is used only there.
 */
#include "BusyBand.h"

#include <string>

namespace varkona::bench {

namespace {

const char* const kCalls[] = {"K1ABC",  "DL2XYZ", "9A1AA", "G4XYZ",  "JA1QRP", "ON4ZZ",  "W9XYZ",
                              "OH2BB",  "EA3ZZ",  "I2ABC", "N2QQ",   "K7UV",   "VK2DEF", "F5GHI",
                              "SP9JKL", "OK1MNO", "LA3PQ", "PY2RST", "ZS6UV",  "HB9WX"};

}  // namespace

std::vector<test::BandSignalSpec> BusyBandSignals(int count, double seconds) {
    std::vector<test::BandSignalSpec> specs;
    for (int i = 0; i < count; ++i) {
        test::BandSignalSpec s;
        // For i = 4 the signal is QPSK31 and inverted, at 300 + 600 + 1.48 = 901.48 Hz, with SNR
        // -9 + 28 % 22 = -3 dB, starting at 2 s and drifting.
        s.mode = i % 3 == 0 ? BandMode::Bpsk31 : (i % 3 == 1 ? BandMode::Qpsk31 : BandMode::Bpsk63);
        s.inverted = s.mode == BandMode::Qpsk31 && i % 2 == 0;
        s.frequency = 300.0 + 150.0 * i + 0.37 * i;
        s.snrDb = -9.0 + static_cast<double>((i * 7) % 22);
        s.startSeconds = static_cast<double>((i * 3) % 10);
        s.driftHzPerSecond = i % 4 == 0 ? 0.05 : 0.0;
        const std::string call = kCalls[i % 20];
        const std::string other = kCalls[(i + 7) % 20];
        const std::string qso =
            i % 2 == 0 ? "CQ CQ CQ de " + call + " " + call + " " + call + " pse k\n"
                       : other + " de " + call + " tnx for the report, rst 599, name is Op " +
                             std::to_string(i) + " 73\n";
        // Adds whole QSOs, so the last one may end later than three seconds before `seconds`. A
        // signal that starts within those three seconds gets no text.
        while (s.startSeconds + test::SignalSeconds(s) < seconds - 3.0) {
            s.text += qso;
        }
        specs.push_back(s);
    }
    return specs;
}

std::vector<std::int16_t> BusyBand(int count, double seconds, unsigned seed) {
    return test::MakeBand(BusyBandSignals(count, seconds), seconds, seed);
}

}  // namespace varkona::bench
