#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/FramePeripherals.h"
#include "app/MainFrameLogic.h"
#include "modem/ModemEngine.h"
#include "modem/transmit/TransmitTextSource.h"
#include "support/FrameHarness.h"
#include "support/PskTestSignal.h"

// Scan and bookmarks through the real headless frame.

namespace varkona {
namespace {

const std::string kText = "CQ CQ de N0CALL N0CALL pse k the quick brown fox 0123456789 ";

// A started frame over the settings `ini`.
struct Fixture : test::FrameHarness {
    explicit Fixture(const std::string& ini, FramePeripherals* peripherals = nullptr)
        : FrameHarness(ini) {
        Start(peripherals);
    }
    FrameCommands& Commands() { return frame->Commands(); }
};

// A recording with three BPSK31 stations at 800, 1300 and 1900 Hz in noise.
// A station's signal ends after `ends[i]` seconds.
std::vector<std::int16_t> ThreeStations(double seconds, std::array<double, 3> ends = {99, 99, 99}) {
    std::string text;
    while (text.size() * 0.09 < seconds) {  // about 11 characters a second
        text += kText;
    }
    std::vector<std::int16_t> mix;
    const double freqs[] = {800.0, 1300.0, 1900.0};
    for (int i = 0; i < 3; ++i) {
        test::PskSignalOptions sig;
        sig.frequency = freqs[i];
        sig.amplitude = 3000.0;
        sig.snrDb = 1000.0;
        auto one = test::SynthesizePsk(test::BpskPhases(text, 40, 40), sig);
        one.resize(std::min(one.size(), static_cast<std::size_t>(ends[i] * 11025)));
        if (mix.size() < one.size()) {
            mix.resize(one.size(), 0);
        }
        for (std::size_t n = 0; n < one.size(); ++n) {
            mix[n] = static_cast<std::int16_t>(mix[n] + one[n]);
        }
    }
    const auto noise = test::GaussianNoise(mix.size(), 300.0, 7);
    for (std::size_t n = 0; n < mix.size(); ++n) {
        mix[n] = static_cast<std::int16_t>(std::clamp(mix[n] + noise[n], -32767, 32767));
    }
    mix.resize(static_cast<std::size_t>(seconds * 11025));
    return mix;
}

// Each stop of a scan: the channel's frequency when the scan stopped on a
// signal (or ended, after a single scan).
struct StopRecorder {
    Fixture& f;
    std::vector<double> stops;
    ScanState last = ScanState::Off;
    // Squelch openings while the scan moved over empty places (no station within 60 Hz).
    int openOnNothing = 0;
    void operator()() {
        const ScanState state = f.Commands().ScanState();
        const double at = f.frame->ChannelFrequency(0);
        const bool nearStation = std::ranges::any_of(
            std::array{800.0, 1300.0, 1900.0}, [&](double hz) { return std::abs(at - hz) < 60.0; });
        if (state == ScanState::Scanning && !nearStation &&
            f.frame->Modem().Channel(0).squelchOpen) {
            ++openOnNothing;
        }
        if (last == ScanState::Scanning && state != ScanState::Scanning) {
            stops.push_back(f.frame->ChannelFrequency(0));
        }
        last = state;
    }
};

bool Near(double got, double want) {
    return std::abs(got - want) < 6.0;
}

TEST(Scan, DwellStopsOnEachStationInTurnWritesMarksAndRedecodesTheHistory) {
    Fixture f(
        "[Station]\nCall=N0CALL\n[Sound]\nLastFq=500\n"
        "[Misc]\nScanType=1\nScanDwell=4\nScanMarkTime=1\nScanMarkFq=1\n"
        "ScanSoundHistory=1\nAnimationSpeed=10\n");
    int replayChunks = 0;
    f.ui.pendingEvents = [&] { ++replayChunks; };
    const auto audio = ThreeStations(19.0);
    // Let the waterfall's history fill before scanning.
    const std::vector<std::int16_t> lead(audio.begin(), audio.begin() + 11025);
    f.Feed(lead);
    f.Commands().Perform(CommandId::StartScan);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Scanning);
    EXPECT_FALSE(CommandRule(CommandId::StartScan, f.Commands().Snapshot()).enabled);
    EXPECT_TRUE(CommandRule(CommandId::StopScan, f.Commands().Snapshot()).enabled);
    StopRecorder rec{f, {}, ScanState::Scanning};
    f.Feed(std::vector<std::int16_t>(audio.begin() + 11025, audio.end()), std::ref(rec));
    ASSERT_GE(rec.stops.size(), 3u) << ::testing::PrintToString(rec.stops);
    EXPECT_PRED2(Near, rec.stops[0], 800.0);
    EXPECT_PRED2(Near, rec.stops[1], 1300.0);
    EXPECT_PRED2(Near, rec.stops[2], 1900.0);
    EXPECT_GT(replayChunks, 0) << "the history is decoded again at a stop";
    // Each stop wrote its mark into the channel's text.
    const std::regex mark(R"(\r\n\[\d\d:\d\d:\d\dz\]\[ ?\d{3,4} Hz\]\r\n)");
    const auto marks =
        std::distance(std::sregex_iterator(f.ui.text[0].begin(), f.ui.text[0].end(), mark),
                      std::sregex_iterator());
    EXPECT_GE(marks, 3) << f.ui.text[0];
    EXPECT_NE(f.ui.text[0].find("[ 800 Hz]"), std::string::npos) << f.ui.text[0];
    // What the stations sent shows between the marks.
    EXPECT_NE(f.ui.text[0].find("quick"), std::string::npos) << f.ui.text[0];
    f.Commands().Perform(CommandId::StopScan);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Off);
    EXPECT_FALSE(f.Commands().Seeking());
}

TEST(Scan, OnlyOnceEndsOnTheFirstStation) {
    Fixture f("[Sound]\nLastFq=1000\n[Misc]\nScanType=0\nAnimationSpeed=8\n");
    const auto audio = ThreeStations(4.0);
    f.Feed(std::vector<std::int16_t>(audio.begin(), audio.begin() + 11025));
    f.Commands().StartScan();
    StopRecorder rec{f, {}, ScanState::Scanning};
    f.Feed(std::vector<std::int16_t>(audio.begin() + 11025, audio.end()), std::ref(rec));
    ASSERT_EQ(rec.stops.size(), 1u);
    EXPECT_PRED2(Near, rec.stops[0], 1300.0);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Off);
    EXPECT_PRED2(Near, f.frame->ChannelFrequency(0), 1300.0);
}

// With either receiver: the scan waits on a station while it sends and moves on once its
// squelch closes; on the way the squelch never opens on an empty place (a scan step leaves
// nothing of the last station's signal quality).
TEST(Scan, ContinueOnSquelchLeavesOnlyStationsWhoseSquelchCloses) {
    struct Case {
        const char* name;
        double end;  // when the station at 1300 Hz stops sending, s
        bool moves;
    };
    for (const char* receiver : {"0", "1"}) {
        for (const Case c :
             {Case{"the station stops", 3.5, true}, Case{"the station sends on", 99, false}}) {
            const std::string name = std::string(c.name) + ", Receiver=" + receiver;
            Fixture f(std::string("[Sound]\nLastFq=1000\nReceiver=") + receiver +
                      "\n[Misc]\nScanType=2\nScanDwell=1\nAnimationSpeed=8\n");
            const auto audio = ThreeStations(9.0, {99, c.end, 99});
            f.Feed(std::vector<std::int16_t>(audio.begin(), audio.begin() + 11025));
            f.Commands().StartScan();
            StopRecorder rec{f, {}, ScanState::Scanning};
            f.Feed(std::vector<std::int16_t>(audio.begin() + 11025, audio.end()), std::ref(rec));
            ASSERT_GE(rec.stops.size(), 1u) << name;
            EXPECT_PRED2(Near, rec.stops[0], 1300.0) << name;
            EXPECT_EQ(rec.stops.size() > 1, c.moves) << name << ::testing::PrintToString(rec.stops);
            if (c.moves) {
                EXPECT_PRED2(Near, rec.stops[1], 1900.0) << name;
            } else {
                EXPECT_EQ(f.Commands().ScanState(), ScanState::OnSignal)
                    << name << ": a long dwell is not used";
            }
            EXPECT_EQ(rec.openOnNothing, 0) << name;
        }
    }
}

TEST(Scan, OutsideReceiveOnlyTheStateIsSetAndReceiveEndsIt) {
    Fixture f("[Sound]\nLastFq=1000\n");
    f.Commands().Perform(CommandId::SoundOff);
    f.Commands().Perform(CommandId::StartScan);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Scanning);
    EXPECT_FALSE(f.Commands().Seeking());
    f.Commands().Perform(CommandId::Rx);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Off);
    // A seek command ends a scan too.
    f.Commands().Perform(CommandId::StartScan);
    EXPECT_TRUE(f.Commands().Seeking());
    f.Commands().Perform(CommandId::SeekLeft);
    EXPECT_EQ(f.Commands().ScanState(), ScanState::Off);
}

// A scan moves the transmitting channel: a transmission is refused until it
// ends, and the scan goes on. PACTOR receives only: the command is ignored
// before anything asks for a call sign.
TEST(Scan, TransmitIsRefusedWhileAScanRunsAndIgnoredInPactor) {
    Fixture f("[Station]\nCall=N0CALL\n[Sound]\nLastFq=500\n");
    f.Feed(ThreeStations(1.0));
    for (const CommandId tx : {CommandId::Tx, CommandId::ToggleTxRx, CommandId::Tune}) {
        f.Commands().Perform(CommandId::StartScan);
        ASSERT_EQ(f.Commands().ScanState(), ScanState::Scanning);
        EXPECT_FALSE(CommandRule(CommandId::Tx, f.Commands().Snapshot()).enabled);
        const std::size_t messages = f.ui.messages.size();
        f.Commands().Perform(tx);
        EXPECT_EQ(f.frame->SoundState(), SoundState::Receive) << ToInt(tx);
        EXPECT_EQ(f.Commands().ScanState(), ScanState::Scanning) << ToInt(tx);
        EXPECT_TRUE(f.Commands().Seeking()) << ToInt(tx) << ": the scan goes on";
        EXPECT_EQ(f.ui.messages.size(), messages + 1) << ToInt(tx);
        f.Commands().Perform(CommandId::StopScan);
    }
    EXPECT_TRUE(CommandRule(CommandId::Tx, f.Commands().Snapshot()).enabled);
    f.Commands().Perform(CommandId::Tx);
    EXPECT_EQ(f.frame->SoundState(), SoundState::Transmit);
    f.Commands().Perform(CommandId::Rx);

    Fixture noCall("[Sound]\nLastFq=500\n");
    noCall.Commands().Perform(CommandId::Pactor);
    noCall.Commands().Perform(CommandId::Tx);
    EXPECT_EQ(noCall.frame->SoundState(), SoundState::Receive);
    EXPECT_EQ(noCall.ui.personalDataOpened, 0);
    EXPECT_TRUE(noCall.ui.messages.empty());
}

class BandAt14070 final : public FramePeripherals {
public:
    float BandStartKhz() const override { return 14070.0f; }
};

TEST(Scan, MarksFollowTheFrequencyScale) {
    BandAt14070 band;
    Fixture f("[Misc]\nScanMarkTime=1\nScanMarkFq=1\n", &band);
    const long long at = 12 * 3600 + 34 * 60 + 56;
    EXPECT_EQ(f.Commands().ScanMark(1234.4, at), "\r\n[12:34:56z][1234 Hz]\r\n");
    f.Commands().SetFreqMode(FrequencyMode::UpperSideband);
    EXPECT_EQ(f.Commands().ScanMark(1234.4, at), "\r\n[12:34:56z][  14071.234 kHz]\r\n");
    f.Commands().SetFreqMode(FrequencyMode::LowerSideband);
    EXPECT_EQ(f.Commands().ScanMark(1234.4, at), "\r\n[12:34:56z][  14068.766 kHz]\r\n");
    f.frame->Settings().scanMarkTime = false;
    EXPECT_EQ(f.Commands().ScanMark(1234.4, at), "\r\n[  14068.766 kHz]\r\n");
    f.frame->Settings().scanMarkFq = false;
    EXPECT_EQ(f.Commands().ScanMark(1234.4, at), "");
}

TEST(Bookmarks, TheBookmarkTagTogglesAtChannelAOnlyInReceive) {
    Fixture f("[Sound]\nLastFq=1234.6\n");
    f.Commands().ToggleBookmarkAtCursor();
    ASSERT_EQ(f.Commands().Bookmarks().Count(), 1);
    EXPECT_EQ(f.Commands().Bookmarks().Slots()[9].frequency, 1235);
    f.frame->TuneChannel(0, 1270.0);
    f.Commands().ToggleBookmarkAtCursor();  // within 60 Hz: removed
    EXPECT_EQ(f.Commands().Bookmarks().Count(), 0);
    f.Commands().Perform(CommandId::SoundOff);
    f.Commands().ToggleBookmarkAtCursor();
    EXPECT_EQ(f.Commands().Bookmarks().Count(), 0);
}

TEST(Bookmarks, CtrlEditsAddAtThePointerOrChannelAAndRemoveTags) {
    Fixture f("[Sound]\nLastFq=1000\n");
    f.Commands().EditBookmark(-1, 1500);  // far from A: at the pointer
    f.Commands().EditBookmark(-1, 1030);  // near A: at A
    auto& t = f.Commands().Bookmarks();
    EXPECT_EQ(t.Slots()[8].frequency, 1000);
    EXPECT_EQ(t.Slots()[9].frequency, 1500);
    f.Commands().EditBookmark(9, 0);
    EXPECT_EQ(t.Count(), 1);
    f.Commands().TuneToBookmark(8, 1, false);
    EXPECT_DOUBLE_EQ(f.frame->ChannelFrequency(1), 1000.0);
    EXPECT_EQ(t.LastUsed(), 8);
}

TEST(Bookmarks, ANudgeTakesANearBookmarkAlongAndAddsNone) {
    Fixture f("[Sound]\nLastFq=1000\n[Misc]\nAutoBookMarks1=1\n");
    f.Commands().ToggleBookmarkAtCursor();
    auto& t = f.Commands().Bookmarks();
    ASSERT_EQ(t.Count(), 1);
    f.Commands().Perform(CommandId::NudgeUp10);
    f.Commands().Perform(CommandId::NudgeUp1);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Slots()[9].frequency, 1011);
    f.frame->TuneChannel(0, 1500.0);
    f.Commands().Perform(CommandId::NudgeDown10);  // nothing near: no new bookmark
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Slots()[9].frequency, 1011);
}

// What the channel decodes on its way across the band never reaches the
// pane: a scan over noise leaves no trail of one-character lines.
TEST(Scan, NothingDecodedOnTheWayIsShown) {
    Fixture f("[Sound]\nLastFq=500\nSquelch=0\n[Misc]\nAnimationSpeed=2\n");
    const auto noise = test::GaussianNoise(11025 * 6, 3000.0, 11);
    f.Feed({noise.begin(), noise.begin() + 11025});
    f.Commands().Perform(CommandId::StartScan);
    ASSERT_EQ(f.Commands().ScanState(), ScanState::Scanning);
    // What was decoded where the scan started may still come; nothing after
    // the first step.
    const double startHz = f.frame->ChannelFrequency(0);
    std::optional<std::string> atFirstStep;
    int blocks = 0;
    f.Feed({noise.begin() + 11025, noise.end()}, [&] {
        if (!atFirstStep) {
            if (f.frame->ChannelFrequency(0) != startHz) {
                atFirstStep = f.ui.text[0];
            }
        } else if (f.Commands().ScanState() == ScanState::Scanning) {
            ++blocks;
            EXPECT_EQ(f.ui.text[0], *atFirstStep);
        }
    });
    EXPECT_GT(blocks, 20) << "the scan stopped at once";
}

// Whatever moves the channels or changes their roles ends a scan, which would
// otherwise stand still waiting for a seek that was stopped.
TEST(Scan, ChannelCommandsEndAScan) {
    Fixture f("[Station]\nCall=N0CALL\n[Sound]\nLastFq=500\n");
    f.Feed(ThreeStations(1.0));
    for (const CommandId id :
         {CommandId::DualChannel, CommandId::SecondChannelLayout, CommandId::SwapCursors,
          CommandId::TransmitB, CommandId::DualChannel}) {
        f.Commands().Perform(CommandId::StartScan);
        ASSERT_EQ(f.Commands().ScanState(), ScanState::Scanning) << ToInt(id);
        f.Commands().Perform(id);
        EXPECT_EQ(f.Commands().ScanState(), ScanState::Off) << ToInt(id);
        EXPECT_FALSE(f.Commands().Seeking()) << ToInt(id);
    }
}

TEST(Bookmarks, AutomaticBookmarksFollowADriftingStation) {
    Fixture f("[Sound]\nLastFq=1000\nAFC=1\n[Misc]\nAutoBookMarks1=1\n");
    f.Commands().NoteFrequency(1000, false);  // a click on the station
    f.Commands().NoteFrequency(1600, true);   // a drag adds nothing
    ASSERT_EQ(f.Commands().Bookmarks().Count(), 1);
    test::PskSignalOptions sig;
    sig.frequency = 1000.0;
    sig.driftHzPerSecond = 3.0;
    sig.snrDb = 30.0;
    std::string text;
    for (int i = 0; i < 3; ++i) {
        text += kText;
    }
    const auto audio = test::SynthesizePsk(test::BpskPhases(text), sig);
    f.Feed(audio);
    const double moved = f.frame->ChannelFrequency(0);
    ASSERT_GT(moved, 1020.0) << "the AFC followed the drift";
    EXPECT_EQ(f.Commands().Bookmarks().Count(), 1);
    EXPECT_NEAR(f.Commands().Bookmarks().Slots()[9].frequency, moved, 1.0);
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// Text for the transmitter, handed out only once `open` is set: until then
// the transmitter idles.
class GatedText : public TransmitTextSource {
public:
    std::optional<std::uint8_t> NextCharacter() override {
        if (!open || pos >= text.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(text[pos++]);
    }
    void Clear() override { pos = text.size(); }
    std::string text;
    std::size_t pos = 0;
    bool open = false;
};

// The transmitter's own audio at 1000 Hz: `idleSeconds` of idle, then text.
std::vector<std::int16_t> TransmitterAudio(double idleSeconds, const std::string& text) {
    ModemSettings settings;
    settings.lastFrequency = 1000.0f;
    ModemEngine engine(settings);
    engine.SelectMode(ModemMode::Bpsk31);
    engine.SetSoundState(SoundState::Transmit);
    GatedText source;
    source.text = text;
    engine.SetTransmitText(&source);
    Transmitter& tx = engine.GetTransmitter();
    std::array<std::int16_t, Transmitter::kBufferSamples> buffer{};
    std::vector<std::int16_t> audio;
    tx.Start();
    while (audio.size() < static_cast<std::size_t>((idleSeconds + 6.0) * 11025)) {
        source.open = audio.size() >= static_cast<std::size_t>(idleSeconds * 11025);
        tx.Refill(buffer);
        engine.TransferDecodedText(TransferEvent::PlayedBuffer);
        audio.insert(audio.end(), buffer.begin(), buffer.end());
    }
    return audio;
}

TEST(ImdIdle, TheTransmittersIdleKeepsTheReadingOnShowUntilTwoTicksAfterIt) {
    Fixture f("[Sound]\nLastFq=1000\nAFC=0\n");
    const auto audio = TransmitterAudio(3.0, kText + kText);
    std::vector<int> busy;  // the countdown at each tick
    std::uint64_t ticks = f.frame->TickCount();
    f.Feed(audio, [&] {
        if (f.frame->TickCount() != ticks) {
            ticks = f.frame->TickCount();
            busy.push_back(f.frame->ImdBusy());
        }
    });
    ASSERT_GT(busy.size(), 25u);
    // During the idle (after the decoder has seen 20 idle bits) the pane shows.
    EXPECT_EQ(busy[5], 2);
    EXPECT_EQ(busy[8], 2);
    // Text: the countdown runs out and stays out.
    EXPECT_EQ(busy.back(), 0);
    const auto firstZeroAfterIdle = std::find(busy.begin() + 8, busy.end(), 0);
    ASSERT_NE(firstZeroAfterIdle, busy.end());
    EXPECT_EQ(*(firstZeroAfterIdle - 1), 1) << "one more tick shown after the idle ended";
}

TEST(ImdIdle, TheReadingIsTakenOnChannelBInMeasurementModeAndFollowsTheSwaps) {
    Fixture f("[Sound]\nLastFq=1000\n");
    EXPECT_EQ(f.frame->ImdChannel(), 0);
    f.Commands().Perform(CommandId::Imd);  // dual comes on with it
    EXPECT_EQ(f.frame->ImdChannel(), 1);
    f.Commands().Perform(CommandId::TransmitB);
    EXPECT_EQ(f.frame->ImdChannel(), 0);
    f.Commands().Perform(CommandId::Imd);
    EXPECT_EQ(f.frame->ImdChannel(), 1);
}

}  // namespace
}  // namespace varkona
