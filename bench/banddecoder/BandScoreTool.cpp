// band_score [SCENARIO...]: runs the band decoder blind over synthesized bands (busy, clipped,
// crowded, DC, carriers, FSK) and prints how it did: stations found, copied (CER <= 2 %),
// modes, signals and calls reported where no station is, and the speed.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BusyBand.h"
#include "banddecoder/BandDecoder.h"
#include "support/BandRecording.h"
#include "support/BandScore.h"

namespace varkona {
namespace {

using test::BandSignalSpec;

// One test band: the stations sent, which serve as the truth for scoring, and the audio the
// decoder hears. The scenarios are brace-initialized by position, so the member order matters.
struct Scenario {
    std::string name;
    std::vector<BandSignalSpec> band;
    std::vector<std::int16_t> audio;
    int maxSignals = 40;
};

// Serves both as the tally of one scenario and as the sum over the whole run. Eligible stations
// are those strong enough that a copy is expected.
struct Totals {
    int stations = 0, found = 0, eligible = 0, eligibleCopied = 0, copied = 0, modeWrong = 0,
        falseSignals = 0, falseCalls = 0, calls = 0, missedCalls = 0;
    double seconds = 0.0, cpu = 0.0;
};

// Set by -v before the first scenario runs; Run then lists every station instead of only the
// problem ones.
bool verbose = false;

// Decodes one scenario with a fresh decoder, compares what the collector heard with the stations
// sent, prints the details and a summary line, and adds the tally to total. The decoder gets only
// the audio and settings, never the station list.
void Run(const Scenario& sc, Totals& total) {
    BandDecoderSettings settings;
    settings.maxSignals = sc.maxSignals;
    BandDecoder decoder(settings);
    test::BandCollector got;
    decoder.SetListener(&got);
    // Processor time around the decoding alone; synthesis and scoring stay out of the speed
    // figure.
    const std::clock_t t0 = std::clock();
    test::DecodeBand(decoder, sc.audio);
    const double cpu = static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    const auto score = test::ScoreBand(sc.band, got);
    Totals t;
    t.seconds = static_cast<double>(sc.audio.size()) / 11025.0;
    t.cpu = cpu;
    for (const auto& st : score.stations) {
        ++t.stations;
        // Eligible means at least 2 dB above the mode's single-channel limit: were that limit -10
        // dB, a station at -7 dB would count and one at -9 dB would not.
        const bool eligible = st.sent->snrDb >= test::SingleChannelLimitDb(st.sent->mode) + 2.0;
        t.eligible += eligible ? 1 : 0;
        // A null signal means the station was not found, so it adds nothing to found, copied or
        // modeWrong. Copied depends on the character error rate alone, and a station can count as
        // both copied and modeWrong.
        if (st.signal != nullptr) {
            ++t.found;
            t.modeWrong += st.modeRight ? 0 : 1;
            if (st.cer <= 0.02) {
                ++t.copied;
                t.eligibleCopied += eligible ? 1 : 0;
            }
        }
        // Without -v a line appears only for an eligible station that was not copied, or for one
        // found in the wrong mode. A weak station that was missed stays silent.
        if (verbose || (eligible && st.cer > 0.02) || (st.signal && !st.modeRight)) {
            std::printf("    %-7s%s %7.1f Hz %+6.1f dB start %4.1f  %s",
                        std::string(BandModeName(st.sent->mode)).c_str(),
                        st.sent->inverted ? "i" : " ", st.sent->frequency, st.sent->snrDb,
                        st.sent->startSeconds, st.signal ? "" : "NOT FOUND");
            if (st.signal) {
                // An "i" after the mode marks an inverted signal, and "?" a mode the decoder has
                // not settled on.
                std::printf("found as %s%s%s cer %.3f",
                            std::string(BandModeName(st.signal->last.mode)).c_str(),
                            st.signal->last.inverted ? "i" : "",
                            st.signal->last.modeKnown ? "" : "?", st.cer);
            }
            std::printf("\n");
        }
    }
    t.falseSignals = static_cast<int>(score.falseSignals.size());
    t.falseCalls = static_cast<int>(score.falseCalls.size());
    t.missedCalls = static_cast<int>(score.missedCalls.size());
    for (const auto& s : sc.band) {
        // FSK31 stations are left out of the expected calls even when they have one.
        t.calls += s.call.empty() || s.fsk31 ? 0 : 1;
    }
    for (const auto* f : score.falseSignals) {
        // Cut to 50 characters, with line ends shown as "|", so that a false signal takes one
        // output line.
        std::string text = f->text.substr(0, 50);
        for (char& c : text) {
            c = c == '\n' || c == '\r' ? '|' : c;
        }
        std::printf("    false signal %7.1f Hz %s snr %.1f: \"%s\"\n", f->last.frequency,
                    std::string(BandModeName(f->last.mode)).c_str(), f->last.snrDb, text.c_str());
    }
    for (const auto& c : score.falseCalls) {
        std::printf("    false call %s\n", c.c_str());
    }
    // Eligible reads copied/eligible and calls reads received/expected. The closing x figure is
    // seconds of audio per processor second: 40 s decoded in 0.5 s prints x80.
    std::printf(
        "%-24s stations %3d found %3d copied %3d eligible %3d/%3d modeWrong %2d false %2d "
        "calls %3d/%3d falseCalls %2d clip %d  x%.0f\n",
        sc.name.c_str(), t.stations, t.found, t.copied, t.eligibleCopied, t.eligible, t.modeWrong,
        t.falseSignals, t.calls - t.missedCalls, t.calls, t.falseCalls, got.clipping,
        t.seconds / t.cpu);
    std::fflush(stdout);
    total.stations += t.stations;
    total.found += t.found;
    total.copied += t.copied;
    total.eligible += t.eligible;
    total.eligibleCopied += t.eligibleCopied;
    total.modeWrong += t.modeWrong;
    total.falseSignals += t.falseSignals;
    total.falseCalls += t.falseCalls;
    total.calls += t.calls;
    total.missedCalls += t.missedCalls;
    total.seconds += t.seconds;
    total.cpu += t.cpu;
}

// Builds a station whose text repeats its call five times, in a CQ and then in a short contact, so
// the decoder gets several chances to pick the call out.
BandSignalSpec Station(BandMode mode, double hz, double db, const std::string& call,
                       double start = 0.5) {
    BandSignalSpec s;
    s.mode = mode;
    s.frequency = hz;
    s.snrDb = db;
    s.startSeconds = start;
    s.call = call;
    s.text = "CQ CQ CQ de " + call + " " + call + " " + call + " pse k\n" + "W1AW de " + call +
             " tnx for the call, rst 599, name is Op, qth Somewhere. 73 W1AW de " + call + " k\n";
    return s;
}

// Synthesizes the scenarios selected by which, in a fixed order. Seeds are constants or derived
// from the loop counter, so results can be compared between runs.
std::vector<Scenario> Scenarios(const std::string& which) {
    std::vector<Scenario> out;
    const auto want = [&](const std::string& name) {
        // Matches which as a prefix of the group name: "busy" selects busy12 and busy20, and
        // "clip" also brings in clipbusy. A single numbered scenario such as "busy12-1" is longer
        // than its group name and selects nothing.
        return which.empty() || name.rfind(which, 0) == 0;
    };
    for (unsigned seed = 1; seed <= 4; ++seed) {
        // The test does not depend on the seed, so a group that is not wanted can leave its loop
        // at once.
        if (!want("busy12"))
            break;
        test::RandomBandOptions o;
        o.stations = 12;
        o.seconds = 40.0;
        Scenario sc{"busy12-" + std::to_string(seed), test::RandomBand(o, seed), {}};
        sc.audio = test::MakeBand(sc.band, o.seconds, seed + 100);
        out.push_back(std::move(sc));
    }
    for (unsigned seed = 1; seed <= 3; ++seed) {
        if (!want("busy20"))
            break;
        test::RandomBandOptions o;
        o.stations = 20;
        o.seconds = 40.0;
        o.minSpacingHz = 65.0;
        o.latestStart = 15.0;
        // Band seeds 51 to 53 stay apart from the 1 to 4 of busy12, so the two groups do not draw
        // from the same seeds.
        Scenario sc{"busy20-" + std::to_string(seed), test::RandomBand(o, seed + 50), {}};
        sc.audio = test::MakeBand(sc.band, o.seconds, seed + 200);
        out.push_back(std::move(sc));
    }
    if (want("bench20")) {
        // The benchmark's band.
        Scenario sc{"bench20", bench::BusyBandSignals(20, 60.0), {}};
        // The count and length must equal those given to BusyBandSignals above, or the audio would
        // be scored against the wrong stations.
        sc.audio = bench::BusyBand(20, 60.0, 1);
        out.push_back(std::move(sc));
    }
    for (const double db : {0.0, 20.0, 30.0}) {
        if (!want("single"))
            break;
        Scenario sc{"single" + std::to_string(static_cast<int>(db)),
                    {Station(BandMode::Bpsk31, 1000.0, db, "K1ABC")},
                    {}};
        // The same seed for all three strengths leaves the signal level as the only setting that
        // differs.
        sc.audio = test::MakeBand(sc.band, 20.0, 5);
        out.push_back(std::move(sc));
    }
    for (const double over : {3.0, 10.0, 20.0}) {
        if (!want("clip"))
            break;
        for (const BandMode mode : {BandMode::Bpsk31, BandMode::Qpsk31}) {
            Scenario sc{"clip" + std::to_string(static_cast<int>(over)) + "-" +
                            std::string(BandModeKey(mode)),
                        {Station(mode, 1000.0, 10.0, "K1ABC")},
                        {}};
            sc.audio = test::MakeBand(sc.band, 20.0, 6);
            // Overdrives the finished mix in place, so signal and noise are distorted together, as
            // in an overloaded sound input.
            test::Overdrive(sc.audio, over);
            out.push_back(std::move(sc));
        }
    }
    if (want("clipbusy")) {
        test::RandomBandOptions o;
        o.stations = 12;
        o.seconds = 30.0;
        Scenario sc{"clipbusy", test::RandomBand(o, 77), {}};
        sc.audio = test::MakeBand(sc.band, o.seconds, 78);
        test::Overdrive(sc.audio, 10.0);
        out.push_back(std::move(sc));
    }
    if (want("two800")) {
        for (const double db : {0.0, 15.0}) {
            // 1600 Hz is twice 800 Hz, so a second harmonic of the first station would land on the
            // other one.
            Scenario sc{"two800-1600-" + std::to_string(static_cast<int>(db)),
                        {Station(BandMode::Bpsk31, 800.0, db, "K1ABC"),
                         Station(BandMode::Bpsk31, 1600.0, db, "DL2XYZ", 1.0)},
                        {}};
            sc.audio = test::MakeBand(sc.band, 20.0, 8);
            out.push_back(std::move(sc));
        }
    }
    if (want("dc")) {
        // A constant level of 8000 with no stations, so anything the decoder reports here counts
        // as false.
        Scenario sc{"dc", {}, std::vector<std::int16_t>(11025 * 20, 8000)};
        out.push_back(std::move(sc));
        Scenario sc2{"dc+signal", {Station(BandMode::Bpsk31, 1200.0, 5.0, "K1ABC")}, {}};
        sc2.audio = test::MakeBand(sc2.band, 20.0, 9);
        for (auto& v : sc2.audio) {
            v = static_cast<std::int16_t>(v + 6000);
        }
        out.push_back(std::move(sc2));
    }
    if (want("carriers")) {
        Scenario sc{"carriers200", {}, test::MakeBand({}, 20.0, 10)};
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Summed in floating point, since 200 carriers of amplitude up to 500 could together reach
        // 100000, far beyond 16 bits. Rounding and limiting happen once, after the last carrier.
        std::vector<double> mix(sc.audio.begin(), sc.audio.end());
        for (int c = 0; c < 200; ++c) {
            // Frequency, amplitude and phase come from one generator in this order; adding or
            // moving a draw changes all the carriers after it.
            const double f = 200.0 + 3300.0 * unit(rng);
            const double a = 100.0 + 400.0 * unit(rng);
            const double p = 6.28 * unit(rng);
            for (std::size_t n = 0; n < mix.size(); ++n) {
                mix[n] += a * std::cos(2.0 * M_PI * f * static_cast<double>(n) / 11025.0 + p);
            }
        }
        for (std::size_t n = 0; n < mix.size(); ++n) {
            // Limits instead of wrapping: a sum of 40000 becomes 32767, not a negative sample.
            sc.audio[n] =
                static_cast<std::int16_t>(std::clamp(std::lround(mix[n]), -32768L, 32767L));
        }
        out.push_back(std::move(sc));
    }
    if (want("fsk")) {
        Scenario sc{"fsk31+bpsk31",
                    {Station(BandMode::Bpsk31, 800.0, 5.0, "K1ABC"),
                     Station(BandMode::Bpsk31, 1500.0, 5.0, "DL2XYZ")},
                    {}};
        // Must be set before MakeBand, which builds the audio from these specs. The station stays
        // in the list for scoring, but its call is not expected.
        sc.band[1].fsk31 = true;
        sc.audio = test::MakeBand(sc.band, 20.0, 11);
        out.push_back(std::move(sc));
    }
    if (want("crowd72")) {
        Scenario sc{"crowd72", {}, {}};
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // 45 stations at 72.5 Hz spacing run from 260 to 3450 Hz, five more than the default
        // maxSignals of 40.
        for (int i = 0; i < 45; ++i) {
            sc.band.push_back(Station(BandMode::Bpsk31, 260.0 + 72.5 * i, 10.0 * unit(rng),
                                      test::RandomCall(900u + static_cast<unsigned>(i)),
                                      3.0 * unit(rng)));
        }
        sc.audio = test::MakeBand(sc.band, 30.0, 12);
        out.push_back(std::move(sc));
    }
    if (want("crowd33")) {
        // maxSignals is raised to 200 because the 100 stations below, 33 Hz apart from 230 to 3497
        // Hz, would not fit in the default 40.
        Scenario sc{"crowd33", {}, {}, 200};
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < 100; ++i) {
            sc.band.push_back(Station(BandMode::Bpsk31, 230.0 + 33.0 * i, 10.0 * unit(rng),
                                      test::RandomCall(1900u + static_cast<unsigned>(i)),
                                      3.0 * unit(rng)));
        }
        sc.audio = test::MakeBand(sc.band, 30.0, 13);
        out.push_back(std::move(sc));
    }
    return out;
}

}  // namespace
}  // namespace varkona

// Takes -v anywhere on the command line, as all arguments are read before the first scenario runs.
// The exit code is 0 however poor the scores are, so a script must read the printed figures.
int main(int argc, char** argv) {
    std::vector<std::string> which;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-v") {
            varkona::verbose = true;
        } else {
            which.push_back(a);
        }
    }
    if (which.empty()) {
        which.push_back("");
    }
    varkona::Totals total;
    for (const auto& w : which) {
        // All scenarios for one argument are synthesized before the first is decoded, so their
        // audio is in memory together. Overlapping arguments are not merged: "clip clipbusy" runs
        // clipbusy twice and counts it twice in the totals.
        for (const auto& sc : varkona::Scenarios(w)) {
            varkona::Run(sc, total);
        }
    }
    // The overall speed divides total audio by total processor time, so long scenarios weigh more
    // than in a mean of the separate speeds.
    std::printf(
        "TOTAL stations %d found %d copied %d eligible copied %d/%d modeWrong %d false "
        "%d calls %d/%d falseCalls %d  x%.0f\n",
        total.stations, total.found, total.copied, total.eligibleCopied, total.eligible,
        total.modeWrong, total.falseSignals, total.calls - total.missedCalls, total.calls,
        total.falseCalls, total.seconds / total.cpu);
    return 0;
}
