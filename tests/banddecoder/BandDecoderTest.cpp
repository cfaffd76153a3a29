/*
 * Feeds synthetic recordings to a BandDecoder in small blocks and compares what it reports with
 * what was put in. A listener gathers signals, text and calls while the audio runs, and the checks
 * follow once the decoder has been finished. The scenes go from one clean signal to crowded,
 * clipped or empty bands, and they test for false signals and calls as much as for missed ones.
 * Fixed seeds keep the random scenes the same from run to run.
 */
#include "banddecoder/BandDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/BandRecording.h"
#include "support/BandScore.h"
#include "support/CharacterErrors.h"

namespace varkona {
namespace {

using test::BandSignalSpec;
using test::MakeBand;

// Collects what the decoder reports, per signal.
struct Collected : BandDecoderListener {
    // `found` holds the report that announced the signal, while `last` follows each piece of text,
    // so a drifting signal ends up with its latest frequency there.
    struct Signal {
        BandSignalInfo found;
        BandSignalInfo last;
        std::string text;
    };
    // Keyed by the decoder's signal id. Entries are not erased, so the size counts the different
    // ids reported during the whole run, not those active at the end.
    std::map<int, Signal> signals;
    std::vector<std::pair<HeardStation, bool>> heard;

    void SignalFound(const BandSignalInfo& info) override {
        signals[info.id].found = info;
        signals[info.id].last = info;
    }
    void SignalText(const BandSignalInfo& info, std::string_view text) override {
        signals[info.id].last = info;
        // Text arrives in pieces, so it has to be appended; only the joined string can be compared
        // with what was sent.
        signals[info.id].text += text;
    }
    void StationHeard(const HeardStation& station, bool isNew) override {
        heard.emplace_back(station, isNew);
    }
    // The signal reported nearest to `hz`, within `reach`.
    const Signal* Near(double hz, double reach = 10.0) const {
        // Stays null when no signal's latest frequency lies strictly within `reach`, so callers
        // must test the result. The pointer refers into `signals` and is good only as long as the
        // collector is.
        const Signal* best = nullptr;
        for (const auto& [id, s] : signals) {
            const double f = s.last.frequency;
            if (std::abs(f - hz) < reach &&
                (best == nullptr || std::abs(f - hz) < std::abs(best->found.frequency - hz))) {
                best = &s;
            }
        }
        return best;
    }
};

void Decode(BandDecoder& decoder, const std::vector<std::int16_t>& audio) {
    for (std::size_t at = 0; at < audio.size(); at += 512) {
        // The final block is usually shorter than 512 samples, and asking the span for more than
        // remains would be undefined.
        const std::size_t n = std::min<std::size_t>(512, audio.size() - at);
        decoder.Process(std::span(audio).subspan(at, n));
    }
    // Finish belongs after the last block and before any check: the tests look at the collected
    // results only once this function has returned.
    decoder.Finish();
}

// The busy-band test takes these by index, one for each of its rows, so there must be at least as
// many texts as rows. Each text gives its sender's call after "de", and the list of calls expected
// there follows from that.
const char* const kTexts[] = {
    "CQ CQ CQ de K1ABC K1ABC pse k\n",     "W1AW de DL2XYZ DL2XYZ tnx, name is Hans\n",
    "CQ CQ de 9A1AA 9A1AA 9A1AA k\n",      "VK2ABC de G4XYZ rst 599 599 de G4XYZ\n",
    "CQ DX CQ DX de JA1QRP JA1QRP ar k\n", "F5ABC de ON4ZZ ON4ZZ the wx is fine, 73\n",
    "CQ CQ de W9XYZ W9XYZ W9XYZ k\n",      "SM5AAA de OH2BB ur sig is good de OH2BB\n",
    "CQ test de EA3ZZ EA3ZZ test\n",       "PA0XX de I2ABC rig is 100 w de I2ABC\n",
    "CQ CQ de N2QQ N2QQ pse k\n",          "ZL1AB de K7UV K7UV name Bob qth Utah\n",
};

TEST(BandDecoder, OneSignalOfEachMode) {
    struct Case {
        BandMode mode;
        bool inverted;
        double snrDb;
    };
    // QPSK31 appears twice because its quarter turns change direction when the sideband is
    // inverted, and the decoder has to tell the two apart.
    for (const Case c : {Case{BandMode::Bpsk31, false, 0.0}, Case{BandMode::Bpsk63, false, 0.0},
                         Case{BandMode::Qpsk31, false, 0.0}, Case{BandMode::Qpsk31, true, 0.0}}) {
        SCOPED_TRACE(std::string(BandModeName(c.mode)) + (c.inverted ? " inverted" : ""));
        BandSignalSpec s;
        s.mode = c.mode;
        s.inverted = c.inverted;
        s.frequency = 1234.0;
        s.snrDb = c.snrDb;
        s.startSeconds = 0.5;
        s.text = kTexts[0];
        BandDecoder decoder(BandDecoderSettings{});
        Collected got;
        decoder.SetListener(&got);
        // The signal starts at 0.5 s and the recording is 1.5 s longer than the signal, which
        // leaves 1 s after its end.
        Decode(decoder, MakeBand({s}, test::SignalSeconds(s) + 1.5, 7));
        ASSERT_EQ(got.signals.size(), 1u);
        const auto& sig = got.signals.begin()->second;
        EXPECT_EQ(sig.last.mode, c.mode);
        EXPECT_EQ(sig.last.inverted, c.inverted);
        EXPECT_NEAR(sig.last.frequency, 1234.0, 2.0);
        // The text has 30 characters, so a single wrong one is already an error rate of 3.3 %: the
        // limit asks for a perfect copy.
        EXPECT_LE(test::CharacterErrorRate(s.text, sig.text), 0.02) << sig.text;
    }
}

// A busy band: twelve signals of all three modes (QPSK31 in both sidebands), -9 to +12 dB,
// starting at different times, off the analyser's bins, some drifting.
TEST(BandDecoder, BusyBandEverySignalFoundWithItsModeAndText) {
    struct Row {
        BandMode mode;
        bool inverted;
        double frequency;
        double snrDb;
        double start;
        double drift;
    };
    // Neighbours are about 200 to 300 Hz apart, far more than the 8 Hz allowed when a row is
    // matched to a decoded signal, so a match cannot fall on the wrong station.
    const Row rows[] = {
        {BandMode::Bpsk31, false, 412.3, -9.0, 0.0, 0.0},
        {BandMode::Bpsk63, false, 655.8, 3.0, 2.1, 0.0},
        {BandMode::Qpsk31, false, 903.1, -6.0, 4.4, 0.1},
        {BandMode::Bpsk31, false, 1101.7, 12.0, 1.3, 0.0},
        {BandMode::Bpsk31, false, 1298.2, -3.0, 6.0, -0.15},
        {BandMode::Qpsk31, true, 1502.9, 0.0, 0.7, 0.0},
        {BandMode::Bpsk63, false, 1748.4, -6.0, 3.3, 0.1},
        {BandMode::Bpsk31, false, 2003.6, 6.0, 5.2, 0.0},
        {BandMode::Qpsk31, false, 2251.0, 9.0, 2.8, -0.1},
        {BandMode::Bpsk31, false, 2499.5, -9.0, 7.1, 0.0},
        {BandMode::Bpsk63, false, 2801.2, 12.0, 0.2, -0.2},
        {BandMode::Bpsk31, false, 3102.8, 0.0, 3.9, 0.2},
    };
    std::vector<BandSignalSpec> specs;
    double end = 0.0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        BandSignalSpec s;
        s.mode = rows[i].mode;
        s.inverted = rows[i].inverted;
        s.frequency = rows[i].frequency;
        s.snrDb = rows[i].snrDb;
        s.startSeconds = rows[i].start;
        s.driftHzPerSecond = rows[i].drift;
        s.text = kTexts[i];
        if (s.mode == BandMode::Bpsk63) {
            // BPSK63 sends at twice the rate of BPSK31, so the text is doubled to fill a similar
            // time. The doubled string is also what the decoded text is compared with.
            s.text += s.text;  // about as long on the air as the others
            s.idleBefore = 64;
            s.idleAfter = 64;
        }
        specs.push_back(s);
        // Tracks the latest end of all signals, not that of the last row, since a late start or a
        // long text can make any of them finish last.
        end = std::max(end, s.startSeconds + test::SignalSeconds(s));
    }
    BandDecoder decoder(BandDecoderSettings{});
    Collected got;
    decoder.SetListener(&got);
    Decode(decoder, MakeBand(specs, end + 1.5, 11));

    for (const BandSignalSpec& s : specs) {
        SCOPED_TRACE(std::string(BandModeName(s.mode)) + " at " + std::to_string(s.frequency) +
                     " Hz, " + std::to_string(s.snrDb) + " dB");
        // The collector keeps the latest frequency, so the expected one is where the drift ends:
        // 0.2 Hz/s from 3102.8 Hz over 20 s would give 3106.8 Hz, 4 Hz from the start.
        const double endFrequency = s.frequency + s.driftHzPerSecond * test::SignalSeconds(s);
        const Collected::Signal* sig = got.Near(endFrequency, 8.0);
        ASSERT_NE(sig, nullptr);
        EXPECT_EQ(sig->last.mode, s.mode);
        // A half turn of phase looks the same in either sideband, so the flag carries information
        // only for QPSK.
        if (s.mode == BandMode::Qpsk31) {
            EXPECT_EQ(sig->last.inverted, s.inverted);
        }
        EXPECT_LE(test::CharacterErrorRate(s.text, sig->text), 0.02) << sig->text;
        EXPECT_NEAR(sig->last.snrDb, s.snrDb, 3.0);
    }
    // Nothing else.
    EXPECT_EQ(got.signals.size(), specs.size());
    // Calls picked out: CQ calls, "X de Y", a repeated call.
    for (const char* call : {"K1ABC", "DL2XYZ", "9A1AA", "G4XYZ", "JA1QRP", "ON4ZZ", "W9XYZ",
                             "OH2BB", "EA3ZZ", "I2ABC", "N2QQ", "K7UV"}) {
        const HeardStation* h = decoder.Heard().Find(call);
        // Stops the test on a missing call, which also protects the unchecked use of Find("K1ABC")
        // and Find("DL2XYZ") below.
        ASSERT_NE(h, nullptr) << call;
        EXPECT_GT(h->frequency, 0.0);
    }
    EXPECT_TRUE(decoder.Heard().Find("K1ABC")->cq);
    EXPECT_FALSE(decoder.Heard().Find("DL2XYZ")->cq);
    EXPECT_EQ(decoder.Heard().Find("W1AW"), nullptr);  // called, not heard
}

TEST(BandDecoder, PureNoiseForAMinuteFindsNothing) {
    BandDecoder decoder(BandDecoderSettings{});
    Collected got;
    decoder.SetListener(&got);
    Decode(decoder, MakeBand({}, 60.0, 5));
    // Three views must agree: nothing was ever announced, nothing is active at the end, and no
    // call was read out of the noise.
    EXPECT_TRUE(got.signals.empty());
    EXPECT_TRUE(decoder.Signals().empty());
    EXPECT_EQ(decoder.Heard().Size(), 0u);
}

TEST(BandDecoder, CarrierIsNoSignal) {
    std::vector<std::int16_t> audio = MakeBand({}, 12.0, 3);
    for (std::size_t n = 0; n < audio.size(); ++n) {
        // A steady tone is added to the noise. It is strong but never changes phase, so strength
        // alone must not make it a signal.
        audio[n] = static_cast<std::int16_t>(audio[n] +
                                             3000.0 * std::sin(2.0 * M_PI * 1500.0 * n / 11025.0));
    }
    BandDecoder decoder(BandDecoderSettings{});
    Collected got;
    decoder.SetListener(&got);
    Decode(decoder, audio);
    EXPECT_TRUE(got.signals.empty());
}

TEST(BandDecoder, SignalsAHundredHertzApartAreTwo) {
    std::vector<BandSignalSpec> specs(2);
    specs[0].frequency = 1000.0;
    specs[0].text = kTexts[0];
    specs[1].frequency = 1100.0;
    specs[1].text = kTexts[1];
    specs[1].startSeconds = 0.4;
    BandDecoder decoder(BandDecoderSettings{});
    Collected got;
    decoder.SetListener(&got);
    // The second signal has the longer text and starts 0.4 s late, so the recording is measured
    // from it and runs 1.1 s past its end.
    Decode(decoder, MakeBand(specs, test::SignalSeconds(specs[1]) + 1.5, 13));
    ASSERT_EQ(got.signals.size(), 2u);
    for (const BandSignalSpec& s : specs) {
        // A reach of 5 Hz ties each text to its own frequency. One merged signal, or two with
        // swapped texts, would fail here or in the error rate.
        const Collected::Signal* sig = got.Near(s.frequency, 5.0);
        ASSERT_NE(sig, nullptr);
        EXPECT_LE(test::CharacterErrorRate(s.text, sig->text), 0.02) << sig->text;
    }
}

TEST(BandDecoder, OneBpsk63SignalIsOne) {
    // Idle only at first (two tones 62.5 Hz apart), then text.
    BandSignalSpec s;
    s.mode = BandMode::Bpsk63;
    s.frequency = 1500.0;
    s.snrDb = 10.0;
    s.idleBefore = 400;
    s.text = kTexts[2];
    BandDecoder decoder(BandDecoderSettings{});
    Collected got;
    decoder.SetListener(&got);
    Decode(decoder, MakeBand({s}, test::SignalSeconds(s) + 1.5, 17));
    // While idling, the signal shows as tones at 1468.75 and 1531.25 Hz, which could be taken for
    // two narrower signals. Exactly one entry means they were joined, both before and after the
    // text began.
    ASSERT_EQ(got.signals.size(), 1u);
    EXPECT_EQ(got.signals.begin()->second.last.mode, BandMode::Bpsk63);
}

TEST(BandDecoder, LimitsTheSignalsDecodedAtOnce) {
    std::vector<BandSignalSpec> specs;
    for (int i = 0; i < 5; ++i) {
        BandSignalSpec s;
        // Five equally strong signals at 500, 800, 1100, 1400 and 1700 Hz, two more than the limit
        // set below.
        s.frequency = 500.0 + 300.0 * i;
        s.snrDb = 6.0;
        s.text = kTexts[i];
        specs.push_back(s);
    }
    BandDecoderSettings settings;
    settings.maxSignals = 3;
    BandDecoder decoder(settings);
    Collected got;
    decoder.SetListener(&got);
    Decode(decoder, MakeBand(specs, 6.0, 19));
    // Ids collected over the whole run are counted, so this also fails if a fourth signal takes
    // over a place during the recording.
    EXPECT_EQ(got.signals.size(), 3u);
    EXPECT_LE(decoder.Receivers(), 3u);
}

TEST(BandDecoder, SignalGoneIsRetired) {
    BandSignalSpec s;
    s.frequency = 800.0;
    s.text = kTexts[3];
    BandDecoderSettings settings;
    settings.retireSeconds = 4.0;
    BandDecoder decoder(settings);
    // Adds a count of retirements to the usual collecting. Counting rather than setting a flag
    // shows a signal reported as gone twice.
    struct Gone : Collected {
        int gone = 0;
        void SignalGone(const BandSignalInfo&) override { ++gone; }
    } got;
    decoder.SetListener(&got);
    // The recording is 8 s longer than the signal, twice the retire time, so the silence is long
    // enough for the signal to be dropped before the audio ends.
    Decode(decoder, MakeBand({s}, test::SignalSeconds(s) + 8.0, 23));
    EXPECT_EQ(got.gone, 1);
    EXPECT_TRUE(decoder.Signals().empty());
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// Audio that holds fewer stations than signals: each station found at its own frequency with
// its text, nothing else reported, and clipping said once when the audio is clipped.
TEST(BandDecoder, HostileAudioShowsOnlyTheStations) {
    struct Case {
        const char* name;
        std::vector<test::BandSignalSpec> stations;
        double seconds;
        double overdriveDb;  // 0: not clipped
        int dc;
        // The default lets the other rows leave this field out; only the row with 200 carriers
        // sets it.
        int carriers = 0;  // at random frequencies, 20 to 30 dB over the noise in their bin
    };
    test::BandSignalSpec bpsk;
    bpsk.frequency = 1000.0;
    bpsk.snrDb = 10.0;
    bpsk.text = kTexts[0];
    bpsk.call = "K1ABC";
    // The variants are copies and change only what differs, so they must be made after the fields
    // of `bpsk` have been filled in.
    test::BandSignalSpec qpsk = bpsk;
    qpsk.mode = BandMode::Qpsk31;
    test::BandSignalSpec fsk = bpsk;
    fsk.fsk31 = true;
    fsk.frequency = 1700.0;
    fsk.call = "G4XYZ";
    const Case cases[] = {
        // Harmonics (3000 Hz) and their aliases carry the same text: no stations.
        {"BPSK31 clipped by 10 dB", {bpsk}, 12.0, 10.0, 0},
        {"BPSK31 clipped by 20 dB", {bpsk}, 12.0, 20.0, 0},
        {"QPSK31 clipped by 10 dB", {qpsk}, 12.0, 10.0, 0},
        {"digital DC alone", {}, 8.0, 0.0, 8000},
        {"a signal on a DC offset", {bpsk}, 12.0, 0.0, 6000},
        {"200 carriers", {}, 8.0, 0.0, 0, 200},
        // FSK31 is no PSK signal, though a QPSK receiver reads quarter turns in it.
        {"FSK31 beside BPSK31", {bpsk, fsk}, 14.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> audio;
        // An offset without stations is tested as a constant level with no noise at all: 8 s at
        // 11025 Hz gives 88200 equal samples. The other cases start from a generated band, with
        // the offset, possibly 0, added to it.
        if (c.dc != 0 && c.stations.empty()) {
            audio.assign(static_cast<std::size_t>(c.seconds * 11025),
                         static_cast<std::int16_t>(c.dc));
        } else {
            audio = MakeBand(c.stations, c.seconds, 41);
            for (auto& v : audio) {
                v = static_cast<std::int16_t>(v + c.dc);
            }
        }
        // Seeded anew for each case, so the carriers do not depend on which cases ran before.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int n = 0; n < c.carriers; ++n) {
            // Carriers fall between 200 and 3500 Hz with amplitudes of 100 to 300. That factor of
            // 3 is 9.5 dB, the spread given for the `carriers` field.
            const double hz = 200.0 + 3300.0 * unit(rng);
            const double amplitude = 100.0 + 200.0 * unit(rng);
            for (std::size_t i = 0; i < audio.size(); ++i) {
                audio[i] = static_cast<std::int16_t>(
                    audio[i] + std::lround(amplitude * std::cos(2.0 * M_PI * hz * i / 11025.0)));
            }
        }
        // Clipping comes last because it must act on the finished mix; anything added afterwards
        // would not be distorted with the rest.
        if (c.overdriveDb > 0.0) {
            test::Overdrive(audio, c.overdriveDb);
        }
        BandDecoder decoder(BandDecoderSettings{});
        test::BandCollector got;
        decoder.SetListener(&got);
        test::DecodeBand(decoder, audio);
        const auto score = test::ScoreBand(c.stations, got);
        for (const auto* f : score.falseSignals) {
            // Does not end the test, so each false signal is listed with its frequency and text.
            ADD_FAILURE() << "a signal at " << f->last.frequency << " Hz: " << f->text;
        }
        for (const auto& st : score.stations) {
            // A missing station ends the whole test here, because the lines below read through the
            // pointer.
            ASSERT_NE(st.signal, nullptr);
            EXPECT_TRUE(st.modeRight);
            EXPECT_LE(st.cer, 0.02) << st.signal->text;
        }
        EXPECT_TRUE(score.falseCalls.empty());
        EXPECT_TRUE(score.missedCalls.empty());
        // Exactly one report for a clipped recording, however many blocks are clipped, and none
        // for the others.
        EXPECT_EQ(got.clipping, c.overdriveDb > 0.0 ? 1 : 0);
    }
}

// A call is accepted once it has been heard twice: said twice, or said again by another
// station. One misread ("PA3WENK" for "PA3WEAK") is neither listed nor drawn.
TEST(BandDecoder, ACallIsAcceptedWhenHeardTwice) {
    // PA3WEAK is accepted because its sender repeats it. K1ABC and W1AW are each given once by
    // their own station and named once by the other, which also makes two. PA3WENK occurs once and
    // has no second source.
    std::vector<BandSignalSpec> specs(2);
    specs[0].frequency = 800.0;
    specs[0].snrDb = 6.0;
    specs[0].text = "CQ CQ de PA3WENK PA3WEAK PA3WEAK k\nW1AW de K1ABC k\n";
    specs[1].frequency = 1500.0;
    specs[1].snrDb = 6.0;
    specs[1].startSeconds = 2.0;
    specs[1].text = "K1ABC de W1AW tnx\n";
    BandDecoder decoder(BandDecoderSettings{});
    test::BandCollector got;
    decoder.SetListener(&got);
    test::DecodeBand(
        decoder, MakeBand(specs, specs[0].startSeconds + test::SignalSeconds(specs[0]) + 1.0, 43));
    std::vector<std::string> accepted;
    for (const HeardStation& h : got.accepted) {
        accepted.push_back(h.call);
    }
    // Acceptance order depends on which signal is decoded first, so the calls are sorted before
    // they are compared.
    std::sort(accepted.begin(), accepted.end());
    EXPECT_EQ(accepted, (std::vector<std::string>{"K1ABC", "PA3WEAK", "W1AW"}));
    EXPECT_EQ(decoder.Heard().Find("PA3WENK"), nullptr);
    // The misread call must also stay off the signals' labels and out of the reports of stations
    // heard, not just off the accepted list.
    for (const BandSignalInfo& s : decoder.Signals()) {
        EXPECT_NE(s.call, "PA3WENK");
    }
    for (const auto& [call, isNew] : got.heard) {
        EXPECT_NE(call.call, "PA3WENK");
    }
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// A blind busy band (random stations at -12 to +12 dB, all modes, staggered, some drifting):
// no station where there is none, every mode right, and the stations comfortably above their
// mode's single-channel limit copied from their first characters.
TEST(BandDecoder, BlindBusyBand) {
    test::RandomBandOptions o;
    o.stations = 12;
    o.seconds = 40.0;
    const auto band = test::RandomBand(o, 1);
    BandDecoder decoder(BandDecoderSettings{});
    test::BandCollector got;
    decoder.SetListener(&got);
    test::DecodeBand(decoder, MakeBand(band, o.seconds, 101));
    const auto score = test::ScoreBand(band, got);
    EXPECT_TRUE(score.falseSignals.empty());
    EXPECT_TRUE(score.falseCalls.empty());
    int eligible = 0;
    int copied = 0;
    for (const auto& st : score.stations) {
        SCOPED_TRACE(std::string(BandModeName(st.sent->mode)) + " at " +
                     std::to_string(st.sent->frequency) + " Hz, " + std::to_string(st.sent->snrDb) +
                     " dB");
        // A weak station may be missed without failing the test, but one that was found must have
        // the right mode.
        if (st.signal != nullptr) {
            EXPECT_TRUE(st.modeRight);
        }
        // Only stations at least 2 dB above their mode's limit count towards the copy rate; weaker
        // ones are judged on mode alone.
        if (st.sent->snrDb >= test::SingleChannelLimitDb(st.sent->mode) + 2.0) {
            ++eligible;
            EXPECT_NE(st.signal, nullptr);
            copied += st.cer <= 0.02 ? 1 : 0;
        }
    }
    // Today 9 of 10; one QPSK31 station at -3 dB loses lock.
    EXPECT_GE(copied * 10, eligible * 9) << copied << " of " << eligible;
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// An ordinary busy evening: 45 BPSK31 stations 72.5 Hz apart across the band, each calling CQ.
// Most calls come through (at most 40 signals are decoded at once), none that was not sent.
TEST(BandDecoder, CrowdedBandStationsEvery72AndAHalfHertz) {
    std::vector<BandSignalSpec> band;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 45; ++i) {
        BandSignalSpec s;
        // Runs from 260 Hz to 3450 Hz for the 45th station.
        s.frequency = 260.0 + 72.5 * i;
        // Strength is drawn before start time, and both come from one generator, so changing the
        // order or number of draws gives a different band.
        s.snrDb = 10.0 * unit(rng);
        s.startSeconds = 2.0 * unit(rng);
        s.call = test::RandomCall(900u + static_cast<unsigned>(i));
        s.text = "CQ CQ de " + s.call + " " + s.call + " k\n";
        band.push_back(s);
    }
    BandDecoder decoder(BandDecoderSettings{});
    test::BandCollector got;
    decoder.SetListener(&got);
    test::DecodeBand(decoder, MakeBand(band, 14.0, 12));
    const auto score = test::ScoreBand(band, got);
    EXPECT_TRUE(score.falseCalls.empty());
    // With 45 stations sent, 22 misses still leave 23 calls heard, just over half. Wrong calls are
    // not tolerated at all.
    EXPECT_LE(score.missedCalls.size(), 22u) << score.missedCalls.size() << " calls missed";
}

}  // namespace
}  // namespace varkona
