/*
 * Checks snapping, seeking and mouse tuning against made-up spectra whose peaks are known.
 * HistoryWith builds the level history, SnapToSignal turns a clicked bin into a frequency on it,
 * Seeker walks along it and reports through a tune callback, and MouseTuning turns button events
 * into calls on a fake host. Results are mostly divided by kHzPerBin, so that expected values read
 * as bin numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spectrum/MouseTuning.h"
#include "spectrum/SnapSeek.h"

namespace varkona {
namespace {

constexpr int kRate = 11025;
// 1024 bins cover half the sample rate, so a bin is 11025 / 2048, about 5.38 Hz wide.
constexpr double kHzPerBin = kRate / 2048.0;

// A history whose 8 lines all show the same spectrum: a -90 dB floor with smooth
// symmetric peaks (centre bin, height above the floor in dB).
LevelHistory HistoryWith(std::vector<std::pair<double, double>> peaks) {
    std::vector<float> line(1024);
    for (int k = 0; k < 1024; ++k) {
        double amp = 1.0;  // linear amplitude of the -90 dB floor
        for (auto [centre, height] : peaks) {
            const double d = (k - centre) / 1.5;
            // Peaks add to the floor as amplitudes, so a height of 40 gives 101, about 40.1 dB
            // above it. A height of -3 gives 1.71, still a bump of about 4.6 dB.
            amp += std::pow(10.0, height / 20.0) * std::exp(-d * d);
        }
        const double db = 20.0 * std::log10(amp) - 90.0;
        // Undoes the scale of StoreLine, which reads a stored value v as 20 * v - 90 dB. The bare
        // floor is therefore stored as 0.
        line[static_cast<std::size_t>(k)] = static_cast<float>((db + 90.0) / 20.0);
    }
    LevelHistory h;
    // Levels are means over eight lines and a new history reads 0 dB, so fewer lines would leave
    // the floor too high.
    for (int i = 0; i < 8; ++i) {
        h.StoreLine(line, 1024);
    }
    return h;
}

TEST(SnapToSignal, SnapsNearStrongSignalsOnly) {
    const LevelHistory h = HistoryWith({{300.4, 40.0}, {600.0, -3.0}, {30.0, 40.0}});
    // The flags after the rate are: seek running, snapping on, PACTOR.
    const SnapOptions on{kRate, false, true, false};
    // Near the signal: its centre, to 0.3 bin, even between bins.
    EXPECT_NEAR(SnapToSignal(h, 299, on) / kHzPerBin, 300.4, 0.3);
    EXPECT_NEAR(SnapToSignal(h, 302, on) / kHzPerBin, 300.4, 0.3);
    // Far away, weak, near the band edge, snapping off, or PACTOR: the clicked bin.
    EXPECT_DOUBLE_EQ(SnapToSignal(h, 340, on), 340 * kHzPerBin);
    // There is a bump at 600, but it is too weak to pull the click over by one bin.
    EXPECT_DOUBLE_EQ(SnapToSignal(h, 601, on), 601 * kHzPerBin);
    // The peak at 30 is strong and only one bin away, so it is the position near the edge that
    // prevents the snap.
    EXPECT_DOUBLE_EQ(SnapToSignal(h, 31, on), 31 * kHzPerBin);
    EXPECT_DOUBLE_EQ(SnapToSignal(h, 299, {kRate, false, false, false}), 299 * kHzPerBin);
    EXPECT_DOUBLE_EQ(SnapToSignal(h, 299, {kRate, false, true, true}), 299 * kHzPerBin);
    // A running seek snaps whatever the options say.
    EXPECT_NEAR(SnapToSignal(h, 299, {kRate, true, false, true}) / kHzPerBin, 300.4, 0.3);
}

TEST(SnapToSignal, StaysInsideTheBandAtAllRates) {
    // Both peaks lie two bins inside the clicked bins 50 and 975, so the snap has to work right at
    // the ends of the range. The history is stored by bin and serves all rates; only the
    // conversion to Hz changes.
    const LevelHistory h = HistoryWith({{52.0, 40.0}, {973.0, 40.0}});
    for (int rate : {7000, 8000, 11025, 12000}) {
        const SnapOptions o{rate, false, true, false};
        const double hzPerBin = rate / 2048.0;
        EXPECT_NEAR(SnapToSignal(h, 50, o) / hzPerBin, 52.0, 0.3) << rate;
        EXPECT_NEAR(SnapToSignal(h, 975, o) / hzPerBin, 973.0, 0.3) << rate;
    }
}

Seeker::StepContext Ctx(const LevelHistory& h, bool continuous = false,
                        FrequencyMode freqMode = FrequencyMode::Tone) {
    Seeker::StepContext c;
    // Keeps a pointer, so the history must outlive the context; do not pass a temporary.
    c.history = &h;
    c.sampleRate = kRate;
    c.clientWidth = 1024;
    c.continuous = continuous;
    c.freqMode = freqMode;
    return c;
}

TEST(Seeker, PlainSeekFindsNextSignalOrStops) {
    const LevelHistory h = HistoryWith({{200.0, 40.0}, {500.0, 40.0}});
    std::vector<double> tuned;
    // Records each tune as a bin number, so the size of the list also tells how often the seeker
    // retuned.
    auto tune = [&](double f) { tuned.push_back(f / kHzPerBin); };
    Seeker s;
    s.Start(+1, 300 * kHzPerBin, kRate);
    // Without continuous mode a single step scans all the way to the next signal or the edge, and
    // the seek is over afterwards.
    s.Step(Ctx(h), tune);
    EXPECT_FALSE(s.running());
    ASSERT_EQ(tuned.size(), 1u);
    EXPECT_NEAR(tuned[0], 500.0, 0.3);

    // Nothing further right: the seek ends at the edge without retuning.
    tuned.clear();
    s.Start(+1, 600 * kHzPerBin, kRate);
    s.Step(Ctx(h), tune);
    EXPECT_FALSE(s.running());
    EXPECT_TRUE(tuned.empty());

    // Mirrored display: seek right goes down in frequency.
    s.Start(+1, 300 * kHzPerBin, kRate);
    s.Step(Ctx(h, false, FrequencyMode::LowerSideband), tune);
    // The list was still empty after the failed seek, so this one entry comes from the mirrored
    // seek.
    ASSERT_EQ(tuned.size(), 1u);
    EXPECT_NEAR(tuned[0], 200.0, 0.3);
}

TEST(Seeker, ContinuousSeekGlidesAndBounces) {
    const LevelHistory quiet = HistoryWith({});
    Seeker s;
    int tunes = 0;
    s.Start(-1, 60 * kHzPerBin, kRate);
    // Starting at bin 60 and moving left, the seek soon meets the lower limit. At about a bin per
    // tune, 2400 tunes cover the span from 10 to 1014 more than twice, so it has to turn round at
    // both ends.
    for (int line = 0; line < 60; ++line) {
        s.Step(Ctx(quiet, true), [&](double) { ++tunes; });
        ASSERT_TRUE(s.running());
        ASSERT_GE(s.position(), 10);
        ASSERT_LE(s.position(), 1014);
    }
    EXPECT_EQ(tunes, 60 * 40);

    const LevelHistory h = HistoryWith({{400.0, 40.0}});
    // The seeker is still running from the loop above, so Start must replace both its position and
    // its direction.
    s.Start(+1, 300 * kHzPerBin, kRate);
    double last = 0;
    s.Step(Ctx(h, true), [&](double f) { last = f / kHzPerBin; });
    EXPECT_TRUE(s.running());  // 8 + 39 bins in the first line
    // The signal at 400 is another 53 bins away, more than the 40 tunes of one line cover at a bin
    // each, hence two more steps.
    EXPECT_EQ(s.position(), 347);
    s.Step(Ctx(h, true), [&](double f) { last = f / kHzPerBin; });
    s.Step(Ctx(h, true), [&](double f) { last = f / kHzPerBin; });
    EXPECT_FALSE(s.running());
    EXPECT_NEAR(last, 400.0, 0.3);
}

// Stands in for the main window in the mouse test: fields set the state that MouseTuning reads,
// and its requests are stored or counted. The transmit cursor is never swapped here, so the
// transmit frequency is that of channel 0 even when swapped is set.
class FakeHost : public SpectrumHost {
public:
    varkona::SoundState SoundState() const override { return sound; }
    bool ImdMeasurement() const override { return imd; }
    bool CursorsSwapped() const override { return swapped; }
    bool TransmitSwapped() const override { return false; }
    bool DualChannel() const override { return dual; }
    bool TxLocked() const override { return locked; }
    bool Pactor() const override { return false; }
    bool Bpsk63() const override { return false; }
    bool SnapOn() const override { return true; }
    int SampleRate() const override { return kRate; }
    FrequencyMode FreqMode() const override { return freqMode; }
    double ChannelFrequency(int ch) const override { return freq[ch]; }
    double TransmitFrequency() const override { return freq[0]; }
    bool Seeking() const override { return false; }
    bool Scanning() const override { return false; }
    void SetChannelFrequency(int ch, double hz, TuneTarget target, bool replay) override {
        freq[ch] = hz;
        lastTarget = target;
        lastReplay = replay;
        ++tunes;
    }
    // Only counts, since Seeking and Scanning answer false throughout.
    void StopSeekAndScan() override { ++stops; }
    void UnlockTx() override { locked = false; }
    void SwitchDualOn() override { dual = true; }
    void NoteFrequency(int, bool) override {}

    varkona::SoundState sound = varkona::SoundState::Receive;
    int tunes = 0, stops = 0;
    TuneTarget lastTarget = TuneTarget::Both;
    FrequencyMode freqMode = FrequencyMode::Tone;
    bool imd = false, swapped = false, dual = false, locked = false, lastReplay = false;
    double freq[2] = {1000, 1200};
};

TEST(MouseTuning, ButtonsChannelsAndStates) {
    const LevelHistory h = HistoryWith({{300.4, 40.0}});
    FakeHost host;
    MouseTuning m(host, h);
    using Mods = MouseTuning::Mods;

    // The second argument is the display width. Pressing the button only has to stop a seek or
    // scan; the frequency is checked after the release.
    m.LeftDown(299, 800, {});
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(m.LeftUp(299, 800, {}));  // receiving: the tick repaints anyway
    EXPECT_NEAR(host.freq[0] / kHzPerBin, 300.4, 0.3);
    EXPECT_EQ(host.lastTarget, TuneTarget::Both);

    m.RightUp(500, 800, Mods{true, false});  // Shift: replay the history
    // The right button tunes channel B. No peak is near bin 500, so the result is the exact bin.
    EXPECT_DOUBLE_EQ(host.freq[1], 500 * kHzPerBin);
    EXPECT_TRUE(host.lastReplay);

    host.swapped = true;  // the primary cursor is channel B now
    // The left button follows the primary cursor, so this drag moves channel 1. It also has to
    // clear the replay flag left by the Shift click.
    m.Drag(450, 800, true, false, {});
    EXPECT_DOUBLE_EQ(host.freq[1], 450 * kHzPerBin);
    EXPECT_FALSE(host.lastReplay);
    host.swapped = false;

    // Taken before three clicks that must not tune: two with Ctrl and one while transmitting. The
    // single comparison below covers them all.
    const int before = host.tunes;
    m.LeftUp(450, 800, Mods{false, true});  // Ctrl: no tuning
    m.RightUp(450, 800, Mods{false, true});
    host.sound = SoundState::Transmit;
    // True asks the caller to repaint, as opposed to the click while receiving.
    EXPECT_TRUE(m.LeftUp(450, 800, {}));
    EXPECT_EQ(host.tunes, before);
    host.imd = true;  // ... but IMD measurement may move the receiver
    m.LeftUp(450, 800, {});
    // Only the receiver may move here; a target of Both would shift the transmit frequency during
    // a transmission.
    EXPECT_EQ(host.lastTarget, TuneTarget::Receive);
    host.sound = SoundState::Receive;

    host.freqMode = FrequencyMode::LowerSideband;  // mirrored: column 500 is bin 300
    // With a width of 800, column 500 becomes bin 800 - 500 = 300, which snaps to the peak at
    // 300.4.
    m.LeftUp(500, 800, {});
    EXPECT_NEAR(host.freq[0] / kHzPerBin, 300.4, 0.3);

    host.locked = true;
    // The host starts with dual channel off and the transmitter locked, so both checks below need
    // a change made by this one call.
    m.RightDoubleClick(10, 800, {});
    EXPECT_TRUE(host.dual);
    EXPECT_FALSE(host.locked);
}

}  // namespace
}  // namespace varkona
