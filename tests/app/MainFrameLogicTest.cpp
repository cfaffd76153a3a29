/*
 * Checks the frame's life from opening to saving: sound start, ticks, window placement, settings,
 * receive log, bookmarks and decoding. FrameHarness supplies the settings file, a sound device and
 * a user interface whose records the tests read. The usual order is Open, StartSound, Tick and
 * Close: the first tick applies the saved mode and the window state, and Close writes the settings
 * back, so a test that reads Ini() closes first. Opening again on the same harness plays a
 * restart, because file and ui records stay with the harness. The decoding tests go through
 * StartDecoding, which keeps its settings out of the file.
 */
#include "app/MainFrameLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "audio/SoundEngine.h"
#include "audio/SoundHistory.h"
#include "modem/ModemEngine.h"
#include "support/FrameHarness.h"
#include "support/PskTestSignal.h"
#include "textwin/RxLog.h"

namespace varkona {
namespace {

using test::FrameHarness;
using test::ReadFile;

TEST(MainFrameLogic, TheEndOfARecordingIsSaidOnceAndItCanPlayAgain) {
    FrameHarness h("[Station]\nCall=N0CALL\n");
    // Makes the device act as a recording, which has an end; a sound card, the harness default,
    // has none.
    h.device.recording = true;
    h.device.inputs = {"contest.wav"};
    MainFrameLogic& frame = h.Open();
    frame.StartSound();
    frame.Tick();
    const auto noise = test::GaussianNoise(4 * kCaptureBlockSamples, 300.0, 3);
    h.Feed(noise);
    frame.Tick();
    EXPECT_TRUE(h.ui.inputEnded.empty());  // still playing

    // The flag on its own does nothing; the frame notices the end when it next services the sound.
    h.device.finished = true;
    frame.ServiceSound();
    EXPECT_EQ(h.ui.inputEnded, std::vector<std::string>{"contest.wav"});
    frame.Tick();
    frame.ServiceSound();
    // The flag is still set, so the frame itself has to remember that it has spoken.
    EXPECT_EQ(h.ui.inputEnded.size(), 1u);
    // A transmission in between resumes capture at the end: nothing new to say.
    frame.Commands().Transmit();
    frame.Commands().Receive();
    frame.Tick();
    EXPECT_EQ(h.ui.inputEnded.size(), 1u);

    // Playing again also makes the frame ready to report an end once more, which the second report
    // at the bottom depends on.
    ASSERT_TRUE(frame.PlayInputAgain());
    EXPECT_EQ(h.device.rewinds, 1);
    EXPECT_TRUE(h.device.CaptureOpen());
    EXPECT_EQ(frame.SoundState(), SoundState::Receive);
    frame.Tick();
    // The recording runs again and has not reached its end, so the count must not grow yet.
    EXPECT_EQ(h.ui.inputEnded.size(), 1u);
    h.Feed(noise);
    h.device.finished = true;
    frame.Tick();
    EXPECT_EQ(h.ui.inputEnded.size(), 2u);
}

TEST(MainFrameLogic, ASoundCardHasNoEndAndDoesNotPlayAgain) {
    FrameHarness h;
    MainFrameLogic& frame = h.Open();
    frame.StartSound();
    h.Feed(test::GaussianNoise(4 * kCaptureBlockSamples, 300.0, 4));
    frame.Tick();
    // Refusing has to leave the running capture alone: it is still open and has been started just
    // once.
    EXPECT_FALSE(frame.PlayInputAgain());
    EXPECT_TRUE(h.device.CaptureOpen());
    EXPECT_EQ(h.device.captureStarts, 1);
    EXPECT_TRUE(h.ui.inputEnded.empty());
}

TEST(MainFrameLogic, FirstStartWithoutSettings) {
    FrameHarness h;
    {
        MainFrameLogic& frame = h.Open();
        // A first start fills about 70 % of the free area, at least 1024 x 700
        // where that fits, centred below the title bar.
        struct Case {
            WindowRect screen;
            WindowRect expected;
        };
        // Traced for 1920 x 1080 with a 30 pixel title bar: 1050 rows are free, 70 % gives 1344 x
        // 735, left is (1920 - 1344) / 2 = 288 and the top lies 315 / 2 = 157 below the bar,
        // rounded down. At 1366 pixels 70 % would be 956, so the minimum of 1024 applies. At 800 x
        // 600 the minimum does not fit and the window takes the whole free area. The last case
        // starts at x = 1920, a second screen, whose origin is added.
        const Case cases[] = {
            {{0, 0, 1920, 1080}, {288, 30 + 157, 1344, 735}},
            {{0, 0, 1366, 768}, {171, 30 + 19, 1024, 700}},
            {{0, 27, 1024, 741}, {0, 27 + 30 + 5, 1024, 700}},
            {{0, 0, 800, 600}, {0, 30, 800, 570}},
            {{1920, 0, 3840, 2160}, {1920 + 576, 30 + 319, 2688, 1491}},
        };
        for (const Case& c : cases) {
            const WindowRect r = frame.InitialWindowRect(c.screen, 30);
            EXPECT_EQ(r.left, c.expected.left) << c.screen.width;
            EXPECT_EQ(r.top, c.expected.top) << c.screen.width;
            EXPECT_EQ(r.width, c.expected.width) << c.screen.width;
            EXPECT_EQ(r.height, c.expected.height) << c.screen.width;
        }
        EXPECT_EQ(h.ui.captions.back(), "Untitled - Varkona");
        frame.StartSound();
        EXPECT_EQ(frame.SoundState(), SoundState::Receive);
        EXPECT_TRUE(h.ui.messages.empty());
        frame.Tick();
        frame.Tick();
        EXPECT_EQ(h.ui.modes, std::vector<ModemMode>{ModemMode::Bpsk31});  // the saved mode, once
        EXPECT_EQ(h.ui.firstStartOpened, 1);  // no call sign yet: the assistant
        EXPECT_EQ(h.ui.personalDataOpened, 0);
        EXPECT_EQ(h.ui.viewsCleared, 1);
        EXPECT_EQ(h.ui.layoutApplied, 1);
        EXPECT_FALSE(frame.FirstTickPending());
        EXPECT_NEAR(frame.ChannelFrequency(0), 1000.0, 1e-3);
        EXPECT_NEAR(frame.ChannelFrequency(1), 1200.0, 1e-3);
        EXPECT_TRUE(frame.History().Exists());
        // Twenty seconds of history at 11025 samples per second, 220500 samples.
        EXPECT_EQ(frame.History().Size(), 20u * 11025u);
        h.Close();
    }
    const std::string ini = h.Ini();
    for (const char* line : {"IdleEach=16", "Mode=0", "LastFq=1000", "CWID=de  sk", "0=0.00",
                             "MixerDeviceOut=-1", "SoundSampleRate=11025"}) {
        // The line end is part of the search, so that LastFq=1000 does not also match a longer
        // number such as 10005.
        EXPECT_NE(ini.find(std::string(line) + "\n"), std::string::npos) << line;
    }
}

// The mode and the frequency mode are stored as their numbers: a settings
// file from an earlier run starts the modem the same way and is written back
// byte for byte, numbers no value answers to included.
TEST(MainFrameLogic, StoredModesReadBackAndTheFileIsUnchanged) {
    FrameHarness h;
    h.Open();
    // Opening and closing once gives a complete file to start from; the cases below each change
    // one value in it.
    h.Close();  // writes every setting
    // The phase scope off, since choosing PACTOR hides it.
    std::string written = h.Ini();
    // The leading line break keeps the search from stopping at OldPhaseScope, whose name ends the
    // same way.
    const std::size_t scope = written.find("\nPhaseScope=1\n");
    ASSERT_NE(scope, std::string::npos) << written;
    // The 14 characters are the search text itself, both line breaks included. Old and new are
    // equally long, so the rest of the file does not move.
    written.replace(scope, 14, "\nPhaseScope=0\n");
    struct Case {
        std::string key;  // its value is 0 in the written file
        int number;
        ModemMode mode;
        FrequencyMode freqMode;
    };
    constexpr FrequencyMode kTone = FrequencyMode::Tone;
    // 99 as a mode and 5 as a frequency mode name no value. Their expected results come from the
    // conversion functions, so the point there is that the frame uses the same conversion and
    // leaves the odd number in the file.
    const Case cases[] = {
        {"Mode", 0, ModemMode::Bpsk31, kTone},
        {"Mode", 1, ModemMode::Qpsk31, kTone},
        {"Mode", 2, ModemMode::Fsk31, kTone},
        {"Mode", 4, ModemMode::Fsk63, kTone},
        {"Mode", 10, ModemMode::Pactor, kTone},
        {"Mode", 11, ModemMode::Bpsk63, kTone},
        {"Mode", 3, ModemMode::Fsk31B, kTone},
        {"Mode", 7, ModemMode::Mtty, kTone},
        {"Mode", 99, ModeFromNumber(99), kTone},
        {"FreqMode", 1, ModemMode::Bpsk31, FrequencyMode::UpperSideband},
        {"FreqMode", 2, ModemMode::Bpsk31, FrequencyMode::LowerSideband},
        {"FreqMode", 5, ModemMode::Bpsk31, FrequencyModeFromNumber(5)},
    };
    for (const Case& c : cases) {
        // The line break in front tells Mode from FreqMode.
        const std::string stored = "\n" + c.key + "=0\n";
        const std::size_t at = written.find(stored);
        ASSERT_NE(at, std::string::npos) << c.key;
        // Starts again from the untouched text, so a case does not inherit the number of the one
        // before it.
        std::string before = written;
        before.replace(at, stored.size(), "\n" + c.key + "=" + std::to_string(c.number) + "\n");
        h.WriteIni(before);
        {
            MainFrameLogic& frame = h.Open();
            frame.StartSound();
            frame.Tick();  // the first tick applies the saved mode
            frame.Tick();
            EXPECT_EQ(frame.Modem().Mode(), c.mode) << c.key << "=" << c.number;
            EXPECT_EQ(frame.Modem().Settings().frequencyMode, c.freqMode)
                << c.key << "=" << c.number;
            h.Close();
        }
        // Compares the whole file, so a side effect of the mode on some other setting would show
        // up as well.
        EXPECT_EQ(h.Ini(), before) << c.key << "=" << c.number;
    }
}

// The on/off settings: any number but 0 reads as on, whatever an earlier run
// or a hand edit left in the file, and a run that changes nothing writes the
// file back byte for byte (a "2" stays "2", the engine's copies included).
TEST(MainFrameLogic, OnOffSettingsReadAnyNumberButZeroAsOnAndTheFileIsUnchanged) {
    // Ties the name in the file to the member it is read into, so that one loop can edit the text
    // and check the result.
    struct OnOff {
        const char* key;
        SettingBool MainSettings::*setting;
    };
    const OnOff settings[] = {
        {"SecondRxChannel", &MainSettings::secondRxChannel},
        {"SplitRxVertical", &MainSettings::splitRxVertical},
        {"UTC", &MainSettings::utc},
        {"InvQPSK", &MainSettings::invQpsk},
        {"Squelch", &MainSettings::squelch},
        {"SimpleTxEdit1", &MainSettings::simpleTxEdit},
        {"MarkUnsentText", &MainSettings::markUnsent},
        {"FlashingTX", &MainSettings::flashingTx},
        {"ShowSoundFq", &MainSettings::showSoundFq},
        {"RxLogOpen", &MainSettings::rxLogOpen},
        {"ShowSplash", &MainSettings::showSplash},
        {"SelectSource", &MainSettings::selectSource},
        {"VolumeCtrl", &MainSettings::volumeCtrl},
        {"IsMinimized", &MainSettings::isMinimized},
        {"IsMaximized", &MainSettings::isMaximized},
        {"Snap", &MainSettings::snap},
        {"AFC", &MainSettings::afc},
        {"Net1", &MainSettings::net},
        {"SeekAnimation", &MainSettings::seekAnimation},
        {"ArrowsForSeek", &MainSettings::arrowsForSeek},
        {"RtsAsPtt", &MainSettings::rtsAsPtt},
        {"DtrAsPtt", &MainSettings::dtrAsPtt},
        {"UseIcomCIV", &MainSettings::useIcomCiv},
        {"AlwaysShowIMD1", &MainSettings::alwaysShowImd},
        {"UseCWID", &MainSettings::useCwId},
        {"ShowBookMarks", &MainSettings::showBookMarks},
        {"AutoBookMarks1", &MainSettings::autoBookMarks},
        {"ScanMarkTime", &MainSettings::scanMarkTime},
        {"ScanMarkFq", &MainSettings::scanMarkFq},
        {"ScanSoundHistory", &MainSettings::scanSoundHistory},
        {"PhaseScope", &MainSettings::phaseScope},
        {"OldPhaseScope", &MainSettings::oldPhaseScope},
        {"ClearOnEsc", &MainSettings::clearOnEsc},
        {"DumpMixer", &MainSettings::dumpMixer},
        {"WaterfallAutoLevel", &MainSettings::waterfallAutoLevel},
    };
    FrameHarness h;
    h.Open();
    h.Close();  // writes every setting
    const std::string written = h.Ini();
    // Each pass rewrites every on/off value: kept or flipped, "on" spelt as
    // "2" or "-1" in turn, "off" as "0".
    for (const bool flip : {false, true}) {
        // Keeping and flipping together give each setting both values, so a setting that ignores
        // its line fails in one of the two passes.
        SCOPED_TRACE(flip ? "every value flipped" : "every value kept");
        std::string before = written;
        std::vector<bool> want;
        for (std::size_t i = 0; i < std::size(settings); ++i) {
            const std::string key = std::string("\n") + settings[i].key + "=";
            const std::size_t at = before.find(key);
            ASSERT_NE(at, std::string::npos) << settings[i].key;
            // The key must occur once. With a second one in another section, the edit might go to
            // a line that the setting is not read from.
            ASSERT_EQ(before.find(key, at + 1), std::string::npos) << settings[i].key;
            const std::size_t value = at + key.size();
            // The file written by the frame holds 0 or 1 here. The comparison flips the value when
            // asked: a 1 with flip set gives off, a 0 gives on.
            const bool on = (before.at(value) == '1') != flip;
            // The first setting is written as 2 when it is on, the second as -1, and so on in
            // turn. The two-character form shifts the text behind it, which is why the position is
            // looked up anew for each key.
            before.replace(value, 1, on ? (i % 2 == 0 ? "2" : "-1") : "0");
            want.push_back(on);
        }
        h.WriteIni(before);
        MainFrameLogic& frame = h.Open();
        for (std::size_t i = 0; i < std::size(settings); ++i) {
            // Checked before sound and ticks, so this shows what was read and not what a running
            // frame made of it.
            EXPECT_EQ(frame.Settings().*settings[i].setting, want[i]) << settings[i].key;
        }
        frame.StartSound();
        frame.Tick();
        // The ticks let the frame hand its settings to the engine and take them back, where a 2
        // could turn into a 1.
        frame.Tick();
        h.Close();
        // Equal bytes mean that the spelling survived, not just the meaning: a setting saved as a
        // plain 1 would fail here.
        EXPECT_EQ(h.Ini(), before);
    }
}

TEST(MainFrameLogic, WindowIsClampedToTheScreenAndPlacementIsSaved) {
    // Position and width do not fit the 1024 x 768 screen used below, while the height of 300 does
    // and has to be kept.
    FrameHarness h("[Window]\nPosX=3000\nPosY=-5\nWidth=5000\nHeight=300\n");
    {
        MainFrameLogic& frame = h.Open();
        // The whole frame stays on the screen: moved in, title bar included.
        const WindowRect r = frame.InitialWindowRect({0, 0, 1024, 768}, 30);
        // A width of 5000 is cut to 1024, which leaves 0 as the left edge; the top goes from -5 to
        // 30, just below the title bar.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 30);
        EXPECT_EQ(r.width, 1024);
        EXPECT_EQ(r.height, 300);
        // The rectangle is the normal size, followed by minimised and not maximised. Both parts
        // are saved, so that the window can go back to its normal size later.
        frame.SaveWindowPlacement({{10, 20, 700, 500}, true, false});
        h.Close();
    }
    {
        MainFrameLogic& frame = h.Open();
        const WindowRect r = frame.InitialWindowRect(1024, 768);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.width, 700);
        // The saved state is not applied on opening but on the first tick.
        frame.Tick();
        EXPECT_TRUE(h.ui.restoredMinimized);  // the normal size comes back, then minimised
        EXPECT_FALSE(h.ui.restoredMaximized);
    }
}

TEST(MainFrameLogic, CallSignReachesTheCaptionOnTheTwentiethTick) {
    FrameHarness h("[Station]\nCall=N0CALL\n");
    MainFrameLogic& frame = h.Open();
    // Nineteen ticks, one short of the moment when the call sign appears.
    for (int i = 1; i < 20; ++i) {
        frame.Tick();
    }
    EXPECT_EQ(frame.Caption(), "Untitled - Varkona");
    frame.Tick();
    EXPECT_EQ(frame.Caption(), "N0CALL - Varkona");
    EXPECT_EQ(h.ui.personalDataOpened, 0);
    // Past the twentieth tick a changed call sign is taken over with the next one.
    frame.Settings().call = "DL0XYZ";
    frame.Tick();
    EXPECT_EQ(frame.Caption(), "DL0XYZ - Varkona");
}

TEST(MainFrameLogic, NoSoundDeviceIsReportedAndTheFrameKeepsRunning) {
    FrameHarness h;
    // Set before the frame opens, so the very first attempt to capture fails.
    h.device.failCapture = true;
    MainFrameLogic& frame = h.Open();
    frame.StartSound();
    ASSERT_EQ(h.ui.messages.size(), 1u);
    EXPECT_EQ(h.ui.messages[0].text, "Sound card is already in use or does not exist");
    EXPECT_EQ(h.ui.messages[0].caption, "Error");
    EXPECT_EQ(h.ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(frame.SoundState(), SoundState::Off);
    // The timer work has to go on with the sound off, and no tick may be lost to the failed
    // device.
    for (int i = 0; i < 30; ++i) {
        frame.Tick();
    }
    EXPECT_EQ(frame.TickCount(), 30u);
}

TEST(MainFrameLogic, ReceiveLogThatCannotBeOpenedIsSwitchedOff) {
    FrameHarness h("[Misc]\nRxLogOpen=1\nRxLogFile=no/such/dir/rx.txt\n");
    {
        MainFrameLogic& frame = h.Open();
        // The message comes from opening the frame, before any sound starts.
        ASSERT_EQ(h.ui.messages.size(), 1u);
        EXPECT_EQ(h.ui.messages[0].text, "Cannot open no/such/dir/rx.txt");
        EXPECT_EQ(h.ui.messages[0].caption, "Varkona");
        EXPECT_FALSE(frame.ReceiveLog().IsOpen());
        h.Close();
    }
    const std::string ini = h.Ini();
    // Both the switch and the name are cleared in the file, so the next start does not try the
    // same path again.
    EXPECT_NE(ini.find("RxLogOpen=0\n"), std::string::npos);
    EXPECT_NE(ini.find("RxLogFile=\n"), std::string::npos);
}

TEST(MainFrameLogic, ReceiveLogHoldsTextAsItArrivesInUtf8) {
    FrameHarness h;
    MainFrameLogic& frame = h.Open();
    frame.StartSound();
    // A bare file name ends up in the harness's temporary directory, where the checks below read
    // it.
    ASSERT_TRUE(frame.Commands().OpenRxLog("rx.txt"));
    ModemEngine& modem = frame.Modem();
    // The blocks fed here are silent; with the squelch off it cannot hold back the text put in by
    // hand.
    modem.Settings().squelch = false;
    // Text decoded so far goes to the views after each capture block.
    const auto block = [&] { h.Feed(std::vector<std::int16_t>(kCaptureBlockSamples)); };
    // Received bytes are Windows-1252: 0xE9 is "é", 0x80 the euro sign.
    modem.Channel(0).decodedText = "cq de Andr\xE9 ";
    block();
    // No line end yet, and the file is still open: the text is there already.
    EXPECT_EQ(ReadFile(h.tmp / "rx.txt"), "cq de Andr\xC3\xA9 ");
    // Two conversions in one piece: the euro sign becomes the three bytes E2 82 AC, and the line
    // feed becomes carriage return and line feed.
    modem.Channel(0).decodedText = "5\x80\nk";
    block();
    EXPECT_EQ(ReadFile(h.tmp / "rx.txt"), "cq de Andr\xC3\xA9 5\xE2\x82\xAC\r\nk");
    // Channel B's text is not the transmit window's and stays out of the log.
    modem.Channel(1).decodedText = "other";
    block();
    EXPECT_EQ(ReadFile(h.tmp / "rx.txt"), "cq de Andr\xC3\xA9 5\xE2\x82\xAC\r\nk");
}

TEST(MainFrameLogic, MarkersAreReadAndWrittenWithTwoDecimals) {
    FrameHarness h("[Markers]\n0=1500.126\n1=abc\n");
    {
        MainFrameLogic& frame = h.Open();
        // The value is held as read, with three decimals; rounding to 1500.13 happens when the
        // file is written.
        EXPECT_DOUBLE_EQ(frame.Markers()[0], 1500.126);
        // Text that is no number reads as 0, which is then saved as 0.00 in place of the text.
        EXPECT_DOUBLE_EQ(frame.Markers()[1], 0.0);
        // Markers() gives access to the frame's own list, so the assignment is what Close saves.
        frame.Markers()[4] = 987.654;
        h.Close();
    }
    const std::string ini = h.Ini();
    EXPECT_NE(ini.find("[Markers]\n0=1500.13\n1=0.00\n2=0.00\n3=0.00\n4=987.65\n"),
              std::string::npos)
        << ini;
}

TEST(MainFrameLogic, IdleThrottle) {
    struct Case {
        const char* idleEach;
        std::vector<bool> due;
    };
    const Case cases[] = {
        {"1", {true, true, true, true}},
        {"0", {true, true, true, true}},  // treated as 1
        {"3", {true, false, false, true, false, false, true}},
    };
    for (const auto& c : cases) {
        FrameHarness h(std::string("[Misc]\nIdleEach=") + c.idleEach + "\n");
        MainFrameLogic& frame = h.Open();
        std::vector<bool> due;
        // With IdleEach=3 calls 1, 4 and 7 are due: the first call counts as due and the next two
        // are skipped.
        for (std::size_t i = 0; i < c.due.size(); ++i) {
            due.push_back(frame.IdleDue());
        }
        EXPECT_EQ(due, c.due) << "IdleEach=" << c.idleEach;
    }
}

TEST(MainFrameLogic, AudioClockTicksEvery300MillisecondsOfAudio) {
    FrameHarness h;
    MainFrameLogic& frame = h.Open();
    frame.StartSound();
    // Of the 33075 samples, 32768 make up whole blocks and the rest waits. That is 2.97 s of
    // audio, so the tenth tick, due at 3.0 s, is still missing. The test calls no Tick itself, so
    // the nine counted come from the audio.
    h.Feed(std::vector<std::int16_t>(11025 * 3, 0));  // 64 blocks: 2.97 s
    EXPECT_EQ(frame.TickCount(), 9u);
    // 32768 / 2048 = 16.
    EXPECT_EQ(h.ui.spectrumLines, 16);  // one line per 2048 samples
}

// --- decoding through the frame ---

struct DecodeRun {
    // The mode is given by its stored number: 0 is BPSK31, 1 is QPSK31 and 11 is BPSK63.
    int mode = 0;
    double tuned = 1000.0;
    bool afc = true;
    bool squelch = false;
    int threshold = 20;
};

// Starts the frame with the run's settings in memory only.
MainFrameLogic* StartDecoding(FrameHarness& h, const DecodeRun& run) {
    MainFrameOptions& o = h.options;
    // Keeps these values out of the settings file, so a decoding run leaves nothing behind for a
    // later start.
    o.transientSettings = true;
    // Captures run by value, because callers pass a temporary while the function stays in the
    // harness options after this call.
    o.adjustSettings = [run](MainSettings& s) {
        s.mode = run.mode;
        s.lastFq = static_cast<float>(run.tuned);
        s.afc = run.afc;
        s.squelch = run.squelch;
        s.sqThreshold = run.threshold;
    };
    return &h.Start();  // the first tick applies the mode
}

const std::string kText = "CQ CQ de N0CALL N0CALL pse k the quick brown fox 0123456789 ";

TEST(FrameDecoding, AfcPullsAnOffsetSignalIn) {
    struct Case {
        const char* name;
        int mode;
        double offset;
    };
    const Case cases[] = {{"BPSK31 6 Hz", 0, 6.0}, {"QPSK31 3 Hz", 1, 3.0}};
    for (const auto& c : cases) {
        FrameHarness h;
        auto* frame = StartDecoding(h, {c.mode, 1000.0, true});
        test::PskSignalOptions sig;
        sig.frequency = 1000.0 + c.offset;
        sig.snrDb = 20.0;
        // QPSK needs its own coding of the text into phases. In both modes the text is sent twice,
        // so characters lost while the AFC is still pulling in do not spoil the second copy.
        const auto phases =
            c.mode == 1 ? test::QpskPhases(kText + kText, false) : test::BpskPhases(kText + kText);
        h.Feed(test::SynthesizePsk(phases, sig));
        EXPECT_NEAR(frame->ChannelFrequency(0), sig.frequency, 1.0) << c.name;
        // Landing near the frequency is not enough: a whole copy of the text has to come out as
        // well.
        EXPECT_NE(h.ui.text[0].find(kText), std::string::npos) << c.name << ": " << h.ui.text[0];
    }
}

TEST(FrameDecoding, AfcOffLeavesTheChannelWhereItWasTuned) {
    FrameHarness h;
    auto* frame = StartDecoding(h, {0, 1000.0, false});
    test::PskSignalOptions sig;
    sig.frequency = 1006.0;
    // The same 6 Hz error as in the BPSK31 case above, so a channel that stays put here shows that
    // the setting was obeyed.
    h.Feed(test::SynthesizePsk(test::BpskPhases(kText), sig));
    EXPECT_NEAR(frame->ChannelFrequency(0), 1000.0, 1e-3);
}

TEST(FrameDecoding, DriftingBpsk63StaysDecoded) {
    FrameHarness h;
    auto* frame = StartDecoding(h, {11, 1000.0, true});
    std::string text;
    // The text has 60 characters, so eight copies are joined.
    while (text.size() < 480) {  // about 70 s at 62.5 baud
        text += kText;
    }
    test::PskSignalOptions sig;
    sig.baud = 62.5;
    // 20 Hz per minute, a third of a hertz each second; over 70 s the signal moves about 23 Hz,
    // far more than the 2 Hz allowed at the end.
    sig.driftHzPerSecond = 20.0 / 60.0;
    sig.snrDb = 20.0;
    const auto audio = test::SynthesizePsk(test::BpskPhases(text), sig);
    const double seconds = static_cast<double>(audio.size()) / 11025.0;
    h.Feed(audio);
    const double finalFrequency = 1000.0 + sig.driftHzPerSecond * seconds;
    // Guards the test itself: a shorter signal would drift less than 20 Hz and prove less.
    EXPECT_GT(seconds, 60.0);
    EXPECT_NEAR(frame->ChannelFrequency(0), finalFrequency, 2.0);
    // The last lines are still decoded cleanly.
    EXPECT_NE(h.ui.text[0].rfind(kText), std::string::npos);
    // The last complete copy must begin within the final 120 characters, so decoding held up to
    // the end. A missing copy gives npos, the largest possible value, which would pass here; the
    // check before this one rules that out.
    EXPECT_GT(h.ui.text[0].rfind(kText), h.ui.text[0].size() - 2 * kText.size()) << h.ui.text[0];
}

TEST(FrameDecoding, SquelchHoldsNoiseBackAndOpensOnASignal) {
    FrameHarness h;
    StartDecoding(h, {0, 1000.0, true, true, 20});
    // Ten seconds of noise alone. Without the squelch, chance patterns in it could come out as
    // characters.
    h.Feed(test::GaussianNoise(11025 * 10, 1000.0, 7));
    EXPECT_EQ(h.ui.text[0], "");
    test::PskSignalOptions sig;
    sig.snrDb = 25.0;
    // Sent twice, because the squelch may take part of the first copy to open.
    h.Feed(test::SynthesizePsk(test::BpskPhases(kText + kText), sig));
    EXPECT_NE(h.ui.text[0].find(kText), std::string::npos) << h.ui.text[0];
}

TEST(FrameDecoding, RetuneWithReplayDecodesTheHistoryAgain) {
    FrameHarness h;
    auto* frame = StartDecoding(h, {0, 1500.0, false});
    test::PskSignalOptions sig;
    sig.snrDb = 25.0;
    h.Feed(test::SynthesizePsk(test::BpskPhases(kText), sig));
    // Makes sure that the text was not decoded live 500 Hz away, so that finding it later is owed
    // to the replay.
    EXPECT_EQ(h.ui.text[0].find("quick brown"), std::string::npos);  // tuned elsewhere
    frame->TuneChannel(0, 1000.0, true);
    // Silence carries no signal of its own; it just keeps blocks coming while the history is
    // worked through.
    h.Feed(std::vector<std::int16_t>(kCaptureBlockSamples * 4, 0));
    // The replay puts this mark on a line of its own, so that text decoded again can be told from
    // what came before.
    EXPECT_NE(h.ui.text[0].find("\r\n..."), std::string::npos);
    EXPECT_NE(h.ui.text[0].find("quick brown fox"), std::string::npos) << h.ui.text[0];
}

TEST(MainFrameLogic, TransmitNeedsTheCallSign) {
    for (const bool withCall : {false, true}) {
        FrameHarness h(withCall ? "[Station]\nCall=N0CALL\n" : "");
        MainFrameLogic& frame = h.Open();
        frame.StartSound();
        h.ui.ptt.clear();
        // Calls the engine and not the command, so the check for the call sign has to hold below
        // the command layer too.
        frame.Sound().Transmit();
        if (!withCall) {
            EXPECT_EQ(frame.SoundState(), SoundState::Receive);
            ASSERT_EQ(h.ui.messages.size(), 1u);
            EXPECT_EQ(h.ui.messages[0].text, "Your callsign is not set!");
            EXPECT_EQ(h.ui.messages[0].icon, MessageIcon::Exclamation);
            EXPECT_EQ(h.ui.personalDataOpened, 1);
            // Not even a release is recorded: the refusal comes before the transmitter is touched.
            EXPECT_TRUE(h.ui.ptt.empty());
        } else {
            EXPECT_EQ(frame.SoundState(), SoundState::Transmit);
            EXPECT_TRUE(h.ui.messages.empty());
            EXPECT_EQ(h.ui.personalDataOpened, 0);
            frame.Sound().Receive();
            // Keyed once and released once, in that order, which needs the list cleared before the
            // transmission.
            EXPECT_EQ(h.ui.ptt, (std::vector<bool>{true, false}));
        }
    }
}

}  // namespace
}  // namespace varkona

namespace varkona::test {
namespace {

// PACTOR shows no phase scope; quitting in PACTOR must not switch it off for
// every other mode.
TEST(MainFrameLogic, QuittingInPactorKeepsThePhaseScopeOn) {
    FrameHarness h("[Station]\nCall=VK0TST\n[Misc]\nPhaseScope=1\n");
    MainFrameLogic& frame = h.Start();
    if (!ModemEngine::IsSelectableMode(ModemMode::Pactor)) {
        GTEST_SKIP() << "no PACTOR receiver in this build";
    }
    frame.Commands().SelectMode(ModemMode::Pactor);
    // The mode hides the scope, yet the operator's choice stays on in the settings, and that is
    // the value Close saves.
    EXPECT_TRUE(frame.Settings().phaseScope);
    h.Close();
    EXPECT_NE(h.Ini().find("\nPhaseScope=1\n"), std::string::npos) << h.Ini();
    // Opened once more to show that the value is also read back as on.
    EXPECT_TRUE(h.Open().Settings().phaseScope);
}

// Bookmarks are there again at the next start, with their frequencies.
TEST(MainFrameLogic, BookmarksAreKeptAcrossARestart) {
    FrameHarness h("[Station]\nCall=VK0TST\n");
    h.Open().Commands().Bookmarks().AddBookmark(1500);
    h.frame->Commands().Bookmarks().AddBookmark(820);
    h.Close();
    // Goes through h.frame on each call and keeps no reference to a frame, so it can be used after
    // every restart below.
    const auto frequencies = [&] {
        std::vector<std::pair<int, int>> kept;  // number, Hz
        for (const auto& slot : h.frame->Commands().Bookmarks().Slots()) {
            // A negative number marks a slot that holds no bookmark.
            if (slot.number >= 0) {
                kept.emplace_back(slot.number, slot.frequency);
            }
        }
        // Sorted by number, so the comparison does not depend on which slots the bookmarks occupy.
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    h.Open();
    // Numbers follow the order of adding, not the frequency: 1500 Hz came first and is number 0.
    EXPECT_EQ(frequencies(), (std::vector<std::pair<int, int>>{{0, 1500}, {1, 820}}));
    // A removed one stays removed.
    h.frame->Commands().Bookmarks().Remove(h.frame->Commands().Bookmarks().Near(1500));
    h.Close();
    h.Open();
    // With the first bookmark gone, the remaining one has moved up from number 1 to 0.
    EXPECT_EQ(frequencies(), (std::vector<std::pair<int, int>>{{0, 820}}));
}

}  // namespace
}  // namespace varkona::test
