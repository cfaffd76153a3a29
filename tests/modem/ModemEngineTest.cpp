/*
 * Drives a ModemEngine through its public calls and checks the outcome on the engine itself and on
 * fakes that record what it tells them. Text gathers in a channel's decodedText, decoded from
 * samples or written there by the test, and TransferDecodedText moves it on to the views and the
 * receive log. The tests call UpdateSquelch and RunAfc by hand, one tick or one correction at a
 * time. Many expected numbers rest on the channels' starting frequencies, 1000 Hz for A and 1200
 * Hz for B.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LoopbackSupport.h"
#include "TransmitTestSupport.h"
#include "modem/ModemEngine.h"

namespace varkona {
namespace {

// Both append calls write to shown, but just the sent one writes to marked, so a test can tell an
// echoed character from a received one.
class FakeViews : public ReceiveTextTarget {
public:
    bool ViewHasFocus(int view) const override { return focus[view]; }
    void AppendToView(int view, std::uint8_t code) override {
        shown[view].push_back(static_cast<char>(code));
    }
    void AppendSentToView(int view, std::uint8_t code) override {
        shown[view].push_back(static_cast<char>(code));
        marked[view] += std::string("^") + static_cast<char>(code);
    }
    void BreakViewLine(int view) override { marked[view].push_back('|'); }
    void WriteReceiveLog(std::uint8_t code) override { log.push_back(static_cast<char>(code)); }
    std::array<bool, 2> focus{};
    std::array<std::string, 2> shown;
    // Per view: line breaks as '|', sent characters after '^', and the
    // received characters (AppendToView) left out.
    std::array<std::string, 2> marked;
    std::string log;
};

// StartReplay notes the channel and plays nothing; clearing holdsAudio models an empty history.
class FakeHistory : public SoundHistoryAccess {
public:
    bool HoldsAudio() const override { return holdsAudio; }
    void StartReplay(int channel) override { replays.push_back(channel); }
    bool holdsAudio = true;
    std::vector<int> replays;
};

// Bins without an entry read 0.0, so a signal exists only where a test sets a level. SignalCentre
// is const, which is why wide, the record of its last argument, has to be mutable.
class FakeSpectrum : public SpectrumLevelSource {
public:
    double LevelAtBin(int bin) const override {
        const auto it = levels.find(bin);
        return it == levels.end() ? 0.0 : it->second;
    }
    std::optional<double> SignalCentre(double, bool wideSignal) const override {
        wide = wideSignal;
        return centre;
    }
    std::map<int, double> levels;
    std::optional<double> centre;
    mutable bool wide = false;
};

class RecordingLog : public LogModeTarget {
public:
    void SetModeText(std::string_view mode) override { text = mode; }
    std::string text = "unset";
};

class RecordingObserver : public ModemEngineObserver {
public:
    void ModeSelected(ModemMode mode) override { modes.push_back(mode); }
    void HidePhaseScope() override { ++hides; }
    void TransmitChannelSquelchClosed() override { ++squelchClosed; }
    void ChannelFrequenciesChanged() override { ++moves; }
    std::vector<ModemMode> modes;
    int hides = 0;
    int squelchClosed = 0;
    int moves = 0;
};

// The engine is built from the settings before the fakes are attached, so they record nothing its
// constructor does. No spectrum is attached; tests that need one set their own.
struct EngineRig {
    explicit EngineRig(ModemSettings settings = {}) : engine(settings) {
        engine.SetReceiveText(&views);
        engine.SetSoundHistory(&history);
        engine.SetLogMode(&log);
        engine.SetObserver(&observer);
    }
    ModemEngine engine;
    FakeViews views;
    FakeHistory history;
    RecordingLog log;
    RecordingObserver observer;
};

// The last block takes the rest: 5512 samples become ten blocks of 512 and one of 392. An empty
// vector makes no call.
void Feed(ModemEngine& engine, const std::vector<std::int16_t>& samples, unsigned mask) {
    for (std::size_t pos = 0; pos < samples.size(); pos += 512) {
        engine.ProcessBlock(
            {samples.data() + pos, std::min<std::size_t>(512, samples.size() - pos)}, mask);
    }
}

// The same signal at channel B's frequency is fed with dual off, then on. Without dual the raw
// text must be empty, so a single stray character fails; with dual it is compared after
// WithoutLeadIn.
TEST(ModemEngine, ChannelBRunsOnlyInDualMode) {
    test::AirOptions o;
    o.frequency = 1200.0;  // channel B starts 200 Hz above channel A
    const std::string text = "channel B copy";
    const auto samples = test::Transmit(text, o);
    for (const bool dual : {false, true}) {
        ModemSettings s;
        s.dual = dual;
        ModemEngine engine(s);
        engine.SelectMode(ModemMode::Bpsk31);
        EXPECT_FLOAT_EQ(engine.Channel(1).channelFrequency, 1200.0f);
        Feed(engine, std::vector<std::int16_t>(5512), 3);
        Feed(engine, samples, 3);
        const std::string& b = engine.Channel(1).decodedText;
        if (dual) {
            EXPECT_EQ(test::WithoutLeadIn(b, text), text);
        } else {
            EXPECT_EQ(b, "");
        }
    }
}

TEST(ModemEngine, SelectModeSetsModulatorDecodersAndBaud) {
    EngineRig rig;
    ModemEngine& e = rig.engine;
    e.SelectMode(ModemMode::Bpsk63);
    EXPECT_DOUBLE_EQ(e.Channel(0).Psk().Baud(), 62.5);
    EXPECT_DOUBLE_EQ(e.GetModulator().Baud(), 62.5);
    EXPECT_EQ(rig.log.text, "BPSK63");
    e.SelectMode(ModemMode::Qpsk31);  // QPSK31 right after BPSK63 runs at 31.25 baud
    for (int c = 0; c < 2; ++c) {
        EXPECT_DOUBLE_EQ(e.Channel(c).Psk().Baud(), 31.25);
        EXPECT_EQ(&e.Channel(c).Router().Current(), &e.Channel(c).Qpsk());
    }
    EXPECT_DOUBLE_EQ(e.GetModulator().Shift(), 15.625);
    EXPECT_EQ(e.GetTransmitter().Encoder(), e.EncoderFor(ModemMode::Qpsk31));
    EXPECT_EQ(rig.log.text, "QPSK");

    // PACTOR receive changes no transmit setting, hides the scope and keeps
    // the log's mode text.
    e.SelectMode(ModemMode::Pactor);
    EXPECT_EQ(e.Mode(), ModemMode::Pactor);
    EXPECT_DOUBLE_EQ(e.GetModulator().Baud(), 31.25);
    EXPECT_EQ(e.GetTransmitter().Encoder(), e.EncoderFor(ModemMode::Qpsk31));
    EXPECT_EQ(rig.observer.hides, 1);
    EXPECT_EQ(rig.log.text, "QPSK");
    std::array<std::int16_t, 1024> buffer{};
    // The transmitter still holds the QPSK31 encoder, yet starting it under PACTOR must queue no
    // audio.
    e.GetTransmitter().Start();
    EXPECT_EQ(e.GetTransmitter().Refill(buffer), RefillResult::NotQueued);
    EXPECT_EQ(rig.observer.modes,
              (std::vector<ModemMode>{ModemMode::Bpsk63, ModemMode::Qpsk31, ModemMode::Pactor}));

    e.SelectMode(ModemMode::Bpsk31);
    EXPECT_EQ(&e.Channel(0).Router().Current(), &e.Channel(0).Bpsk());
    EXPECT_EQ(rig.log.text, "BPSK");
}

// Each number is run twice, once as the stored mode the engine is built with and once through
// SelectMode, so both ways into a mode are covered.
TEST(ModemEngine, ModesWithoutWiringStaySafe) {
    test::AirOptions o;
    const auto samples = test::Transmit("abc", o);
    for (const int number : {3, 5, 6, 7, 10, 12, 99, -1}) {
        const ModemMode mode = ModeFromNumber(number);
        ModemSettings s;
        s.mode = mode;  // as if stored in the settings
        s.dual = true;
        ModemEngine engine(s);
        Feed(engine, samples, 3);
        engine.SelectMode(mode);
        Feed(engine, samples, 3);
        engine.RunAfc();
        engine.UpdateSquelch();
        // 3 and 5 read the FSK31 and FSK63 demodulators' quality.
        if (number == 3 || number == 5) {
            EXPECT_LE(engine.SignalQuality(0), 31) << number;
        } else {
            // 32 lies above the 31 that bounds a demodulator's reading, so it cannot be mistaken
            // for a measured quality.
            EXPECT_EQ(engine.SignalQuality(0), 32) << number;
        }
        std::array<std::int16_t, 1024> buffer{};
        engine.GetTransmitter().Start();
        if (number != 3) {
            EXPECT_EQ(engine.GetTransmitter().Refill(buffer), RefillResult::NotQueued) << number;
        }
    }
    EXPECT_EQ(ModemEngine::ModeName(ModemMode::Rtty, false), "RTTY");
    EXPECT_EQ(ModemEngine::ModeName(ModemMode::Qpsk31, true), "QPSKi");
    EXPECT_EQ(ModemEngine::ModeName(ModeFromNumber(42), false), "?");
}

// No audio is fed, so just the threshold and the sound state change the outcome. A higher
// threshold is the more permissive one: with this quality, 20 keeps the channel closed and 31
// opens it.
TEST(ModemEngine, SquelchGatesTextUnlessTransmitting) {
    ModemSettings s;
    s.squelch = true;
    EngineRig rig(s);
    ModemEngine& e = rig.engine;
    e.UpdateSquelch();  // quality 0 is below the threshold of 20
    EXPECT_FALSE(e.Channel(0).squelchOpen);
    e.Channel(0).decodedText = "noise";
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "");
    EXPECT_EQ(e.Channel(0).decodedText, "");  // dropped, not held
    EXPECT_EQ(rig.observer.squelchClosed, 1);

    // No UpdateSquelch runs in between, so the squelch is still closed here; the text passes
    // because the engine is transmitting.
    e.SetSoundState(SoundState::Transmit);
    e.Channel(0).decodedText = "sent";
    e.TransferDecodedText(TransferEvent::PlayedBuffer);
    EXPECT_EQ(rig.views.shown[0], "sent");
    e.SetSoundState(SoundState::Receive);

    // Threshold 31 opens for any quality; it then closes on the fifth tick
    // after the quality last reached it.
    e.Settings().squelchThreshold = 31;
    e.UpdateSquelch();
    EXPECT_TRUE(e.Channel(0).squelchOpen);
    // From here the quality misses the threshold and the hold carries the channel on: open after
    // ticks 1 to 4, closed after tick 5.
    e.Settings().squelchThreshold = 0;
    for (int tick = 1; tick <= 4; ++tick) {
        e.UpdateSquelch();
        EXPECT_TRUE(e.Channel(0).squelchOpen) << tick;
    }
    e.UpdateSquelch();
    EXPECT_FALSE(e.Channel(0).squelchOpen);
}

// Text for a focused view stays in the channel and grows, so it comes out whole once the focus
// goes. Code 0 ends the transfer for its channel, and what follows it is thrown away, not kept for
// the next transfer.
TEST(ModemEngine, TransferHoldsFocusedViewsAndStopsAtCodeZero) {
    ModemSettings s;
    s.dual = true;
    EngineRig rig(s);
    ModemEngine& e = rig.engine;
    rig.views.focus[0] = true;
    e.Channel(0).decodedText = "held ";
    // The length 7 is needed: without it the string would end at the 0 and junk would not be
    // stored.
    e.Channel(1).decodedText = std::string("b1\0junk", 7);
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "");
    EXPECT_EQ(rig.views.shown[1], "b1");
    EXPECT_EQ(e.Channel(1).decodedText, "");
    e.Channel(0).decodedText += "then more";
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "");
    rig.views.focus[0] = false;
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "held then more");
    // Only the transmit window's view (the first) goes to the receive log.
    EXPECT_EQ(rig.views.log, "held then more");

    // Swapped cursors: the first view shows channel B.
    e.SetCursorsSwapped(true);
    e.Channel(1).decodedText = "B";
    e.Channel(0).decodedText = "A";
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "held then moreB");
    EXPECT_EQ(rig.views.shown[1], "b1A");
}

// Both cases build the same text (ab, break, sent c, break, d) and differ just in the squelch.
// Closed, it removes a, b and d, while the sent c and both breaks still arrive in order.
TEST(ModemEngine, EchoAndLineBreaksKeepTheirPlaceInTheText) {
    struct Case {
        const char* what;
        bool squelchOpen;
        std::string shown;   // every character the view got
        std::string marked;  // breaks and sent characters
        std::string log;
    } cases[] = {
        {"open squelch", true, "abcd", "|^c|", "abcd"},
        // The echo and the breaks pass a closed squelch; received text does not.
        {"closed squelch", false, "c", "|^c|", "c"},
    };
    for (const auto& c : cases) {
        ModemSettings s;
        s.squelch = true;
        EngineRig rig(s);
        ModemEngine& e = rig.engine;
        // Set by hand, and UpdateSquelch is not called, so the flag still stands at the transfer.
        e.Channel(0).squelchOpen = c.squelchOpen;
        e.Channel(0).squelchHold = 5;
        ReceiveChannel& ch = e.Channel(0);
        ch.decodedText = "ab";  // decoded just before the transmission
        e.MarkLineBreak(0);
        ch.AddSentCharacter('c');
        e.MarkLineBreak(0);
        e.MarkLineBreak(0);  // one break however often it is asked for
        ch.decodedText += "d";
        e.TransferDecodedText(TransferEvent::CaptureBlock);
        EXPECT_EQ(rig.views.shown[0], c.shown) << c.what;
        EXPECT_EQ(rig.views.marked[0], c.marked) << c.what;
        EXPECT_EQ(rig.views.log, c.log) << c.what;
        // Both lists must be emptied with the text they describe; entries left behind would mark
        // text that arrives later.
        EXPECT_TRUE(ch.sentRuns.empty() && ch.lineBreaks.empty()) << c.what;
    }
}

// Small corrections stay on the signal: no one-character lines from nudges.
TEST(ModemEngine, ANudgeOnTheSameSignalKeepsTheLine) {
    EngineRig rig;
    ModemEngine& e = rig.engine;
    // This first tuning may itself start a line, so its break is transferred and cleared before
    // the nudges begin.
    e.SetChannelFrequency(0, 1200.0f, TuneTarget::Both);
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    rig.views.marked[0].clear();
    // The steps are +10, -1, -19 and +15 Hz, and the channel stays within 10 Hz of 1200 Hz. The
    // later move from 1205 to 1300 Hz is 95 Hz and counts as another signal.
    for (const float hz : {1210.0f, 1209.0f, 1190.0f, 1205.0f}) {
        e.Channel(0).decodedText += "x";
        e.SetChannelFrequency(0, hz, TuneTarget::Both);
    }
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.marked[0], "");
    e.SetChannelFrequency(0, 1300.0f, TuneTarget::Both);
    e.Channel(0).decodedText += "y";
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.marked[0], "|");
}

// Text from before and after the retune waits in the same decodedText, so the engine has to
// remember where the old signal ends. That place limits the code 0: old is shown, noise is
// dropped, and the transfer goes on with new.
TEST(ModemEngine, RetuneStartsANewLineAfterTheOldSignalsText) {
    EngineRig rig;
    ModemEngine& e = rig.engine;
    // Takes out breaks left from building the engine, so the one expected below can come only from
    // the retune.
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    rig.views.marked[0].clear();
    e.Channel(0).decodedText = std::string("old\0noise", 9);
    e.SetChannelFrequency(0, 1200.0f, TuneTarget::Both);
    e.Channel(0).decodedText += "new";
    e.RunAfc();  // an AFC step is no retune
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    // Code 0 ends the old signal's text; the new signal's text still comes.
    EXPECT_EQ(rig.views.shown[0], "oldnew");
    EXPECT_EQ(rig.views.marked[0], "|");
}

// The hold depends on the event: on PlayedBuffer neither text is shown, on CaptureBlock channel
// B's is. Held text is kept, not dropped, so a appears once UpdateSquelch has counted the hold
// from 1 to 0.
TEST(ModemEngine, TextHoldAfterScanLetsOnlyTheOtherChannelThrough) {
    ModemSettings s;
    s.dual = true;
    EngineRig rig(s);
    ModemEngine& e = rig.engine;
    e.SetTextHoldTicks(1);
    e.Channel(0).decodedText = "a";
    e.Channel(1).decodedText = "b";
    e.TransferDecodedText(TransferEvent::PlayedBuffer);
    EXPECT_EQ(rig.views.shown[0] + rig.views.shown[1], "");
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "");   // the transmit channel waits
    EXPECT_EQ(rig.views.shown[1], "b");  // the other channel shows
    e.UpdateSquelch();
    EXPECT_EQ(e.TextHoldTicks(), 0);
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[0], "a");
}

// The modulator's frequency includes the offset and lastFrequency does not: with channel A at 1500
// Hz and an offset of 100, they are 1600 and 1500.
TEST(ModemEngine, TransmitFrequencyFollowsTheChannelUnlessLocked) {
    ModemSettings s;
    s.transmitOffset = 100.0;
    EngineRig rig(s);
    ModemEngine& e = rig.engine;
    EXPECT_DOUBLE_EQ(e.GetModulator().Frequency(), 1100.0);
    e.ToggleTxLock();
    e.SetChannelFrequency(0, 1500.0f, TuneTarget::Both);
    EXPECT_FLOAT_EQ(e.Channel(0).channelFrequency, 1500.0f);
    EXPECT_DOUBLE_EQ(e.GetModulator().Frequency(), 1100.0);
    // lastFrequency goes with the transmit side, so the lock keeps it at 1000 although channel A
    // now receives at 1500.
    EXPECT_DOUBLE_EQ(e.Settings().lastFrequency, 1000.0);
    e.ToggleTxLock();  // unlocking moves the transmit frequency to the channel
    EXPECT_DOUBLE_EQ(e.GetModulator().Frequency(), 1600.0);
    EXPECT_DOUBLE_EQ(e.Settings().lastFrequency, 1500.0);

    e.Settings().frequencyMode = FrequencyMode::LowerSideband;  // the offset is subtracted
    e.SetChannelFrequency(0, 1000.0f, TuneTarget::Transmit);
    EXPECT_DOUBLE_EQ(e.GetModulator().Frequency(), 900.0);
    EXPECT_FLOAT_EQ(e.Channel(0).channelFrequency, 1500.0f);  // receive side unchanged

    // Channel B is not the transmit channel: only its receivers move.
    e.SetChannelFrequency(1, 2000.0f, TuneTarget::Both);
    EXPECT_DOUBLE_EQ(e.GetModulator().Frequency(), 900.0);
    EXPECT_DOUBLE_EQ(e.Channel(1).Psk().Frequency(), 2000.0);
}

// The last argument asks for a replay. With audio in the history the channel gets one StartReplay
// call, and a new line with three dots sets its old text apart from what is decoded again. Without
// audio neither happens.
TEST(ModemEngine, ReplayRequestDecodesTheHistoryAgain) {
    EngineRig rig;
    ModemEngine& e = rig.engine;
    e.Channel(1).decodedText = "old";
    e.SetChannelFrequency(1, 1300.0f, TuneTarget::Receive, true);
    EXPECT_EQ(rig.history.replays, std::vector<int>{1});
    EXPECT_EQ(e.Channel(1).decodedText, "old\r\n...");
    rig.history.holdsAudio = false;
    e.SetChannelFrequency(0, 900.0f, TuneTarget::Receive, true);
    EXPECT_EQ(rig.history.replays, std::vector<int>{1});
    EXPECT_EQ(e.Channel(0).decodedText, "");
}

// One RunAfc call takes three tenths of the estimate: 10 Hz gives a step of 3 Hz, down for a
// positive estimate, so channel A goes from 1000 to 997 and seven tenths remain. Channel B has no
// level at its frequency, so it stays put and its estimate is cleared rather than kept for a later
// signal.
TEST(ModemEngine, AfcMovesChannelsWithSignalOnly) {
    EngineRig rig;
    ModemEngine& e = rig.engine;
    // The offsets are the fixed-point decoders' own estimates.
    e.SetPskReceiver(PskReceiverKind::Standard);
    FakeSpectrum spectrum;
    e.SetSpectrum(&spectrum);
    e.SelectMode(ModemMode::Bpsk31);
    // Bin of a 2048-point spectrum at 11025 samples per second, rounded to the nearest: 185.76 +
    // 0.5 is cut to 186.
    const int binA = static_cast<int>(1000.0 * 2048 / 11025 + 0.5);
    spectrum.levels[binA] = 50.0;  // channel B at 1200 Hz hears nothing
    const std::int32_t tenHertz = 849346560;
    e.Channel(0).Bpsk().SetPhaseOffsetEstimate(tenHertz);
    e.Channel(1).Bpsk().SetPhaseOffsetEstimate(tenHertz);
    e.RunAfc();
    EXPECT_NEAR(e.Channel(0).channelFrequency, 997.0f, 1e-3);
    EXPECT_EQ(e.Channel(0).Bpsk().PhaseOffsetEstimate(),
              tenHertz - static_cast<std::int32_t>(tenHertz * 0.3));
    EXPECT_NEAR(e.Channel(0).Psk().Frequency(), 997.0, 1e-3);
    EXPECT_NEAR(e.GetModulator().Frequency(), 997.0, 1e-3);  // the net flag is set
    EXPECT_NEAR(e.Settings().lastFrequency, 997.0, 1e-3);
    EXPECT_FLOAT_EQ(e.Channel(1).channelFrequency, 1200.0f);
    EXPECT_EQ(e.Channel(1).Bpsk().PhaseOffsetEstimate(), 0);
    EXPECT_EQ(rig.observer.moves, 1);

    // With net off the receive side still steps, from 997 to 994, while the modulator keeps 997.
    e.Settings().net = false;
    // 997 Hz falls in bin 185 (185.2 rounded), not 186, so a level is needed there too.
    spectrum.levels[static_cast<int>(997.0 * 2048 / 11025 + 0.5)] = 50.0;
    e.Channel(0).Bpsk().SetPhaseOffsetEstimate(tenHertz);
    e.RunAfc();
    EXPECT_NEAR(e.Channel(0).channelFrequency, 994.0f, 1e-3);
    EXPECT_NEAR(e.GetModulator().Frequency(), 997.0, 1e-3);

    e.SelectMode(ModemMode::Pactor);  // PACTOR is never corrected
    e.RunAfc();
    EXPECT_NEAR(e.Channel(0).channelFrequency, 994.0f, 1e-3);
}

// Beside an idle PSK signal the estimate pulls toward the nearer tone; the AFC
// never takes a step that leaves the signal's centre further behind, except
// within an eighth of the baud rate of it.
TEST(ModemEngine, AfcNeverMovesAwayFromTheSignalsCentre) {
    const std::int32_t tenHertz = 849346560;  // a step of 3 Hz down
    // At 1012 Hz with the centre at 1000, a step to 1009 cuts the distance from 12 to 9 and is
    // taken; a step to 1015 widens it to 15 and is refused. The free zone is 31.25 / 8, about 3.9
    // Hz, for BPSK31 and 62.5 / 8, about 7.8 Hz, for BPSK63, so being 4 Hz off at 1004 is still
    // free in BPSK63.
    struct Case {
        ModemMode mode;
        float tuned;
        std::optional<double> centre;
        std::int32_t estimate;
        float expected;
    } cases[] = {
        {ModemMode::Bpsk31, 1012.0f, 1000.0, tenHertz, 1009.0f},         // toward the centre
        {ModemMode::Bpsk31, 1012.0f, 1000.0, -tenHertz, 1012.0f},        // away: held
        {ModemMode::Bpsk31, 988.0f, 1000.0, tenHertz, 988.0f},           // away below: held
        {ModemMode::Bpsk31, 1000.5f, 1000.0, -tenHertz, 1003.5f},        // near the centre: free
        {ModemMode::Bpsk31, 1012.0f, std::nullopt, -tenHertz, 1015.0f},  // no signal to judge by
        {ModemMode::Qpsk31, 1012.0f, 1000.0, -tenHertz, 1012.0f},        // QPSK31 alike
        {ModemMode::Bpsk63, 1020.0f, 1000.0, -tenHertz, 1020.0f},        // BPSK63: twice as wide
        {ModemMode::Bpsk63, 1004.0f, 1000.0, -tenHertz, 1007.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << ModeNumber(c.mode) << " at " << c.tuned);
        EngineRig rig;
        ModemEngine& e = rig.engine;
        FakeSpectrum spectrum;
        e.SetSpectrum(&spectrum);
        e.SelectMode(c.mode);
        e.SetChannelFrequency(0, c.tuned, TuneTarget::Both, false);
        // Bins 150 to 219 span about 807 to 1179 Hz, which covers the tuned frequencies in the
        // table, so the channel has a signal in each case and the centre decides.
        for (int bin = 150; bin < 220; ++bin) {
            spectrum.levels[bin] = 30.0;
        }
        spectrum.centre = c.centre;
        e.Channel(0).SetAfcOffset(c.mode, c.estimate);
        e.RunAfc();
        EXPECT_NEAR(e.Channel(0).channelFrequency, c.expected, 1e-3);
        EXPECT_EQ(spectrum.wide, c.mode == ModemMode::Bpsk63);
        std::int32_t left = 0;
        double scale = 0;
        // Has to stop the test on failure: left could keep its 0, and the check below would then
        // pass for no reason.
        ASSERT_TRUE(e.Channel(0).AfcOffset(c.mode, left, scale));
        if (c.expected == c.tuned) {
            EXPECT_EQ(left, 0) << "a refused step forgets the estimate";
        }
    }
}

// Swapping the transmit side moves the echo to channel B, and the log with it: the receive log
// takes the second view's text here, not the first's.
TEST(ModemEngine, SentTextGoesToTheTransmitChannel) {
    ModemSettings s;
    s.dual = true;
    s.useCwId = true;
    s.cwId = "de K1";
    EngineRig rig(s);
    ModemEngine& e = rig.engine;
    e.SelectMode(ModemMode::Bpsk31);
    e.SetTransmitSwapped(true);  // channel B, second view
    test::QueueTextSource source("hi\xB0");
    e.SetTransmitText(&source);
    std::array<std::int16_t, 1024> buffer{};
    e.GetTransmitter().Start();
    // Each Refill reuses the same buffer, as only the echo is checked and not the samples. The
    // loop ends on the first result other than Queued.
    while (e.GetTransmitter().Refill(buffer) == RefillResult::Queued) {
    }
    // The Morse identification is echoed as sent text, after the text before it.
    EXPECT_EQ(e.Channel(1).decodedText, "hiCWID: de K1");
    EXPECT_EQ(e.Channel(0).decodedText, "");
    e.TransferDecodedText(TransferEvent::CaptureBlock);
    EXPECT_EQ(rig.views.shown[1], "hiCWID: de K1");
    EXPECT_EQ(rig.views.marked[1], "^h^i^C^W^I^D^:^ ^d^e^ ^K^1");
    EXPECT_EQ(rig.views.log, "hiCWID: de K1");
}

TEST(ModemEngine, SampleRateAndInversionReachEveryPart) {
    ModemEngine e;
    e.SetSampleRate(8000);
    // 2^32 * 31.25 / 8000 = 16777216, which makes a symbol 256 samples long.
    EXPECT_EQ(e.GetModulator().SymbolIncrement(), 16777216u);
    EXPECT_EQ(e.Channel(0).Psk().SampleRate(), 8000);
    EXPECT_EQ(e.Channel(1).Psk().SampleRate(), 8000);
    e.ToggleInverted();
    EXPECT_TRUE(e.Inverted());
    EXPECT_TRUE(e.Channel(0).Qpsk().Inverted());
    EXPECT_TRUE(e.Channel(1).Qpsk().Inverted());
}

// Settings no dialog can store (a damaged file) must not reach undefined
// arithmetic: every mode runs, retunes, steps the AFC and the squelch.
TEST(ModemEngine, ExtremeStoredValuesStayDefined) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    FakeSpectrum spectrum;
    std::vector<std::int16_t> noise(2048);
    std::uint32_t seed = 7;
    for (auto& v : noise) {
        // The fixed seed repeats the same noise on every run. The product wraps, which is defined
        // for unsigned types, and the upper 16 bits are used because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::int16_t>(seed >> 16);
    }
    // No EXPECT follows: 6 modes, 5 frequencies and 2 thresholds make 60 engines, and getting
    // through without a crash or a sanitizer report is the check.
    for (const ModemMode mode : {ModemMode::Bpsk31, ModemMode::Qpsk31, ModemMode::Fsk31,
                                 ModemMode::Fsk63, ModemMode::Pactor, ModemMode::Bpsk63}) {
        for (const double hz : {1e30, -1e30, nan, inf, 1e300}) {
            // At the ends of int a plain negation or subtraction can overflow, which is undefined
            // for signed types.
            for (const int threshold :
                 {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
                ModemSettings s;
                s.mode = mode;
                s.dual = true;
                s.squelch = true;
                s.lastFrequency = hz;
                s.transmitOffset = -hz;
                s.squelchThreshold = threshold;
                ModemEngine engine(s);
                engine.SetSpectrum(&spectrum);
                engine.SelectMode(mode);
                engine.ProcessBlock(noise, 3);
                engine.RunAfc();
                engine.UpdateSquelch();
                engine.SetChannelFrequency(1, static_cast<float>(hz), TuneTarget::Both);
                engine.ProcessBlock(noise, 3);
            }
        }
    }
}

}  // namespace
}  // namespace varkona
