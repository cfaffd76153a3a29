/*
 * Drives the frame's commands on a headless frame and checks what they do to the modem, the sound
 * state, the user interface and the settings file. A test builds a Fixture, which opens and starts
 * the frame on an ini text, then issues commands through Commands() and reads the effects from
 * f.frame, f.ui or f.device. Settings reach the ini text at Close(), so checks on f.Ini() come
 * after it. Received audio is synthesized and pushed in with Feed, and time outside the audio
 * passes by calling Tick. The rule and table tests need no frame: they query CommandRule and
 * CommandTable directly.
 */
#include "app/FrameCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CommandTable.h"
#include "app/FramePeripherals.h"
#include "app/MainFrameLogic.h"
#include "audio/SoundEngine.h"
#include "modem/ModemEngine.h"
#include "modem/transmit/TransmitTextSource.h"
#include "support/FrameHarness.h"
#include "support/PskTestSignal.h"
#include "textwin/KbdBuffer.h"

// The commands run through the real headless frame: every connection the
// window relies on is made by the frame itself.

namespace varkona {
namespace {

// A started frame over the settings `ini`.
struct Fixture : test::FrameHarness {
    // The default text carries a call sign because the frame refuses to transmit without one; a
    // test that passes its own ini text and wants to transmit has to bring a call sign too.
    explicit Fixture(const std::string& ini = "[Station]\nCall=N0CALL\n",
                     FramePeripherals* peripherals = nullptr)
        : FrameHarness(ini) {
        // Tests with a peripherals object declare it before the fixture, so it is destroyed after
        // the frame that was given the pointer.
        Start(peripherals);
    }
    // Reads the modulator, so this is the frequency that would go out, with offset and sideband
    // applied, and not the tuned frequency of a channel.
    double TransmitHz() { return frame->Modem().GetModulator().Frequency(); }
    FrameCommands& Commands() { return frame->Commands(); }
};

// A band table whose band is worked in lower sideband.
class LsbBand final : public FramePeripherals {
public:
    // The freqMode in this result is what the frame takes over on BandApply; it turns an offset of
    // +100 Hz into -100 Hz without any command for the sideband.
    std::optional<BandApplyResult> ApplyBand() override {
        BandApplyResult r;
        r.listNames = {"80m"};
        r.freqMode = FrequencyMode::LowerSideband;
        return r;
    }
};

// The tuned frequency stays at 1000 Hz throughout and just the sign of the 100 Hz offset changes:
// 1000 + 100 = 1100 before the band is applied, 1000 - 100 = 900 after it.
TEST(FrameCommands, LowerSidebandPutsTheOffsetBelowAndIsSaved) {
    LsbBand band;
    {
        Fixture f("[Sound]\nOffset=100\nLastFq=1000\n", &band);
        EXPECT_DOUBLE_EQ(f.TransmitHz(), 1100.0);
        f.Commands().BandApply();
        EXPECT_DOUBLE_EQ(f.TransmitHz(), 900.0);
        EXPECT_EQ(f.Commands().Snapshot().freqMode, FrequencyMode::LowerSideband);
        f.Commands().Perform(CommandId::StartPlusSoundFq);
        EXPECT_DOUBLE_EQ(f.TransmitHz(), 1100.0);
        // Goes back to minus before closing, because the file is expected to hold 2, the number of
        // LowerSideband. Left on plus, another number would be saved.
        f.Commands().Perform(CommandId::StartMinusSoundFq);
        f.Close();  // shutdown writes the settings
        EXPECT_NE(f.Ini().find("FreqMode=2"), std::string::npos);
    }
}

TEST(FrameCommands, SwappedCursorsMoveTheTransmitFrequencyToTheNewChannel) {
    Fixture f;
    f.Commands().Perform(CommandId::DualChannel);
    // The channels are tuned 500 Hz apart so that the transmit frequency alone tells which of them
    // it follows.
    f.frame->TuneChannel(0, 1000.0);
    f.frame->TuneChannel(1, 1500.0);
    EXPECT_DOUBLE_EQ(f.TransmitHz(), 1000.0);
    f.Commands().Perform(CommandId::SwapCursors);
    EXPECT_EQ(f.frame->TransmitChannel(), 1);
    EXPECT_DOUBLE_EQ(f.TransmitHz(), 1500.0);
    // Checked before the second swap, while exactly one exchange of the views has been asked for.
    EXPECT_EQ(f.ui.viewSwaps, 1);
    f.Commands().Perform(CommandId::SwapCursors);
    EXPECT_DOUBLE_EQ(f.TransmitHz(), 1000.0);
}

TEST(FrameCommands, TransmitAndReceiveEndASeek) {
    struct Case {
        const char* name;
        CommandId command;
    };
    for (const Case c : {Case{"transmit", CommandId::Tx}, Case{"receive", CommandId::Rx},
                         Case{"toggle", CommandId::ToggleTxRx}}) {
        // A fresh frame per case, so that a seek ended by one command cannot hide that the next
        // one fails to end its own.
        Fixture f;
        f.Commands().Perform(CommandId::SeekRight);
        // Without this check a seek that never began would let the expectations below pass.
        ASSERT_TRUE(f.Commands().Seeking()) << c.name;
        f.Commands().Perform(c.command);
        EXPECT_FALSE(f.Commands().Seeking()) << c.name;
        // The menu rules work from the snapshot, so it has to agree with the live flag.
        EXPECT_FALSE(f.Commands().Snapshot().seeking) << c.name;
    }
    // The sound engine's own end of a transmission ends it too.
    Fixture f;
    f.Commands().Perform(CommandId::SeekLeft);
    // Goes straight to the engine, past the commands, to show that the seek ends on the change of
    // sound state and not just inside the Tx command.
    f.frame->Sound().Transmit();
    EXPECT_FALSE(f.Commands().Seeking());
}

TEST(FrameCommands, PlaybackWatchdogRestartsTheTransmissionFromItsLeadIn) {
    Fixture f;
    f.Commands().Transmit();
    ASSERT_EQ(f.frame->SoundState(), SoundState::Transmit);
    // Taken right after the start, so it is the counter's value once the lead-in has been queued;
    // a restart from the beginning must arrive at about the same value.
    const auto started = f.frame->Modem().GetTransmitter().Counter();
    // The device never returns a buffer: after ten ticks playback reopens.
    for (int i = 0; i < 12 && f.device.playbackOpens < 2; ++i) {
        // The loop stops at twelve ticks, so a watchdog that does not act ends in the failed
        // assertion below and not in an endless loop.
        f.frame->Tick();
    }
    // The first open belongs to Transmit, the second to the watchdog.
    ASSERT_EQ(f.device.playbackOpens, 2);
    // Carried on, the sequence would stand at twice the count by now.
    EXPECT_NEAR(f.frame->Modem().GetTransmitter().Counter(), started, 1);
}

TEST(FrameCommands, ATransmissionWithNoWorkingOutputIsReportedAndTheFrameKeepsReceiving) {
    struct Case {
        const char* name;
        bool failAtStart;  // else the output goes away during the transmission
    };
    for (const Case& c : {Case{"at the start", true}, Case{"during it", false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set before Transmit, this makes the first open fail. In the other case the first open
        // succeeds and the flag set later makes the watchdog's reopening fail.
        f.device.failPlayback = c.failAtStart;
        // Drops any keying recorded while the frame started, so that the list covers this
        // transmission alone.
        f.ui.ptt.clear();
        f.Commands().Transmit();
        if (!c.failAtStart) {
            // The output must have worked at first, or this case would repeat the one above it.
            ASSERT_EQ(f.frame->SoundState(), SoundState::Transmit);
            f.device.failPlayback = true;
            for (int i = 0; i < 12 && f.frame->SoundState() == SoundState::Transmit; ++i) {
                f.frame->Tick();
            }
        }
        EXPECT_EQ(f.frame->SoundState(), SoundState::Receive);
        EXPECT_TRUE(f.device.CaptureOpen());
        ASSERT_FALSE(f.ui.ptt.empty());
        // Whatever was keyed before, the last word to the transmitter has to be a release.
        EXPECT_FALSE(f.ui.ptt.back());
        if (c.failAtStart) {
            EXPECT_EQ(std::count(f.ui.ptt.begin(), f.ui.ptt.end(), true), 0);  // never keyed
        }
        // One failure gives one message, even though several ticks may pass before the frame is
        // back in receive.
        ASSERT_EQ(f.ui.messages.size(), 1u);
        EXPECT_EQ(f.ui.messages[0].icon, MessageIcon::Error);
        // With a start position of 0, rfind can match at the front and nowhere else, so this is a
        // prefix test; the message may go on with details after the fixed text.
        EXPECT_EQ(f.ui.messages[0].text.rfind(kSoundOutputErrorText, 0), 0u);
        // Receive goes on: the capture stream reaches the modem again.
        const auto before = f.frame->CapturedSamples();
        // Four whole blocks leave no remainder waiting for more samples, which is why the count
        // below can be exact.
        f.Feed(test::GaussianNoise(4 * kCaptureBlockSamples, 300.0, 5));
        EXPECT_EQ(f.frame->CapturedSamples(), before + 4 * kCaptureBlockSamples);
        // Once the output works, the next transmission goes out.
        f.device.failPlayback = false;
        // No new frame is made here: the same one has to recover from the failure.
        f.Commands().Transmit();
        EXPECT_EQ(f.frame->SoundState(), SoundState::Transmit);
        f.Commands().Receive();
    }
}

TEST(FrameCommands, ReceiveCutsThePlaybackAtOnce) {
    Fixture f;
    f.Commands().Transmit();
    f.Commands().Receive();
    // The device counts an abort apart from a close. Going back to receive has to take the abort,
    // so the close counter stays at zero.
    EXPECT_EQ(f.device.playbackAborts, 1);
    EXPECT_EQ(f.device.playbackCloses, 0);
    EXPECT_EQ(f.frame->SoundState(), SoundState::Receive);
}

// The transmit buffer's bookkeeping as the window's transmit pane keeps it.
class UnderlinedText final : public TransmitTextSource {
public:
    // Nothing to send, so a transmission takes no characters and any change in the buffer comes
    // from PrepareTransmission.
    std::optional<std::uint8_t> NextCharacter() override { return std::nullopt; }
    void Clear() override { buffer.Clear(); }
    // This forwarding is the link under test: starting a transmission reaches the buffer through
    // it.
    void PrepareTransmission() override { buffer.PrepareTransmission(); }
    KbdBuffer buffer{KbdBuffer::Style::Underline};
};

TEST(FrameCommands, BackspacesOwedBeforeATransmissionAreDropped) {
    Fixture f;
    UnderlinedText text;
    f.frame->Modem().SetTransmitText(&text);
    for (int i = 0; i < 3; ++i) {
        // The same text is offered three times and each call moves one character on, so a, b and c
        // all count as sent.
        text.buffer.NextUnderlined("abc");
    }
    // The cursor stands behind the third character, which has been sent. Erasing it therefore owes
    // the other station one backspace, and the pending count becomes 1.
    ASSERT_EQ(text.buffer.Backspace(3, 3, false), KbdBuffer::BackspaceAction::EraseSent);
    ASSERT_EQ(text.buffer.pendingBackspaces(), 1);
    // The owed backspace belonged to text sent earlier; starting afresh calls PrepareTransmission
    // on the attached source, which clears the debt.
    f.Commands().Transmit();
    EXPECT_EQ(text.buffer.pendingBackspaces(), 0);
    f.Commands().Receive();
    // Detached by hand because text is declared after the fixture and so is destroyed first; the
    // frame would otherwise shut down with a dangling pointer.
    f.frame->Modem().SetTransmitText(nullptr);
}

const std::string kText = "CQ CQ de N0CALL N0CALL pse k the quick brown fox 0123456789 ";

TEST(FrameCommands, AfcStandsStillInTheTicksBetweenReplayChunks) {
    // AFC starts off so that the channel stays at 1000 Hz while the signal at 1006 Hz goes into
    // the history; the pull-in can then come from the replay alone.
    Fixture f("[Sound]\nAFC=0\nLastFq=1000\n");
    test::PskSignalOptions sig;
    sig.frequency = 1006.0;
    sig.snrDb = 25.0;
    f.Feed(test::SynthesizePsk(test::BpskPhases(kText + kText), sig));
    f.Commands().ToggleAfc();
    std::vector<double> moves;
    // The frame calls this between chunks of a replay. Running a tick from here puts one where a
    // window's timer could fire, and the frequency before and after shows whether that tick moved
    // the channel.
    f.ui.pendingEvents = [&] {
        const double before = f.frame->ChannelFrequency(0);
        f.frame->Tick();
        moves.push_back(f.frame->ChannelFrequency(0) - before);
    };
    // The last argument asks for the recorded history to be decoded again at the new frequency.
    f.frame->TuneChannel(0, 1000.0, true);
    f.Feed(std::vector<std::int16_t>(kCaptureBlockSamples * 2, 0));
    // An empty list would let the loop below pass without having checked a single tick.
    ASSERT_FALSE(moves.empty());
    for (const double m : moves) {
        // Compared with exactly zero: the ticks may not take even a small AFC step of their own,
        // since they would add to those of the replay.
        EXPECT_EQ(m, 0.0);
    }
    // The replay's own AFC steps still pulled the channel in.
    EXPECT_NEAR(f.frame->ChannelFrequency(0), 1006.0, 1.5);
}

TEST(FrameCommands, SeekRunsWithoutAWindow) {
    Fixture f("[Sound]\nLastFq=1000\n[Misc]\nSeekAnimation=0\n");
    test::PskSignalOptions sig;
    sig.frequency = 1400.0;
    sig.snrDb = 20.0;
    const auto audio = test::SynthesizePsk(test::BpskPhases(kText + kText), sig);
    // Fills the spectrum first, so that the seek has a signal to find when it starts.
    f.Feed(audio);
    // Upwards from 1000 Hz, where the signal lies 400 Hz above.
    f.Commands().Seek(+1);
    f.Feed(audio);
    // Nothing stopped the seek from outside, so it has ended by itself on the signal.
    EXPECT_FALSE(f.Commands().Seeking());
    EXPECT_NEAR(f.frame->ChannelFrequency(0), 1400.0, 3.0);
    // No offset is set, so the transmit frequency must have followed the channel to the place
    // where the seek stopped.
    EXPECT_NEAR(f.TransmitHz(), f.frame->ChannelFrequency(0), 0.01);
    EXPECT_GT(f.ui.spectrumLines, 0);
}

TEST(FrameCommands, ChoosingABandStartsTheWaterfallAfresh) {
    LsbBand band;
    Fixture f("", &band);
    const int before = f.ui.waterfallResets;
    f.Commands().ChooseBand(0);
    // Compared with the count before the command, because starting the frame may already have
    // reset the waterfall.
    EXPECT_EQ(f.ui.waterfallResets, before + 1);
}

TEST(FrameCommands, OptionTogglesChangeTheLiveCopyOnly) {
    Fixture f("[Sound]\nAFC=1\nSquelch=0\n");
    f.Commands().Perform(CommandId::Afc);
    f.Commands().Perform(CommandId::Squelch);
    // The threshold runs from 0 to 31, and a value above that is brought down to 31 and not
    // refused; it is also the clamped value that is saved.
    f.Commands().SetSquelchThreshold(40);
    EXPECT_FALSE(f.frame->Modem().Settings().afc);
    EXPECT_TRUE(f.frame->Modem().Settings().squelch);
    EXPECT_EQ(f.frame->Modem().Settings().squelchThreshold, 31);
    // The modem's settings have changed so far; closing carries them back into the file, where
    // AFC=1 has to have become 0 and Squelch=0 has become 1.
    f.Close();
    const std::string ini = f.Ini();
    EXPECT_NE(ini.find("AFC=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Squelch=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("SqThreshold=31"), std::string::npos) << ini;
}

TEST(FrameCommands, TheReceiverChoiceIsAToggleAndASetting) {
    Fixture f("[Sound]\nReceiver=1\n");
    EXPECT_EQ(f.frame->Modem().PskReceiver(), PskReceiverKind::Weak);
    // checked is an optional: comparing it with true also fails when the item has no check state
    // at all.
    EXPECT_EQ(f.Commands().State(CommandId::WeakSignalReceiver).checked, true);
    f.Commands().Perform(CommandId::WeakSignalReceiver);
    EXPECT_EQ(f.frame->Modem().PskReceiver(), PskReceiverKind::Standard);
    f.Close();
    EXPECT_NE(f.Ini().find("Receiver=0"), std::string::npos);
}

// Queue style marks what is still to be sent unless the operator turns the
// mark off; underline style has a mark of its own, so the item is grey there.
TEST(FrameCommands, TheWaitingTextMarkIsAToggleAndASetting) {
    Fixture f;
    EXPECT_EQ(f.Commands().State(CommandId::MarkUnsent).checked, true);
    EXPECT_TRUE(f.Commands().State(CommandId::MarkUnsent).enabled);
    f.Commands().Perform(CommandId::MarkUnsent);
    // The list holds what the view was told. A single entry also shows that starting the frame
    // reported nothing.
    EXPECT_EQ(f.ui.transmitMarks, std::vector<bool>{false});
    EXPECT_EQ(f.Commands().State(CommandId::MarkUnsent).checked, false);
    f.Commands().Perform(CommandId::UnderlineSent);
    EXPECT_FALSE(f.Commands().State(CommandId::MarkUnsent).enabled);
    // Back to queue style, so that the item can be used again after the restart below.
    f.Commands().Perform(CommandId::UnderlineSent);
    f.Close();
    EXPECT_NE(f.Ini().find("MarkUnsentText=0"), std::string::npos);

    // Starts a second time on the file just written. The ui object belongs to the harness and
    // outlives the frame, so its list of marks carries on.
    f.Start();
    EXPECT_EQ(f.Commands().State(CommandId::MarkUnsent).checked, false);
    f.Commands().Perform(CommandId::MarkUnsent);
    EXPECT_EQ(f.ui.transmitMarks, (std::vector<bool>{false, true}));
}

TEST(CommandTable, EachCommandHasOneItemWithAText) {
    std::set<CommandId> seen;
    for (const CommandEntry& e : CommandTable()) {
        // Rows with this id stand for no command and may occur repeatedly, so they stay out of the
        // duplicate check.
        if (e.id == CommandId::None) {
            continue;
        }
        EXPECT_TRUE(seen.insert(e.id).second) << ToInt(e.id);
        // An assertion and not an expectation, because the next line reads through the pointer.
        ASSERT_NE(e.text, nullptr) << ToInt(e.id);
        EXPECT_NE(e.text[0], '\0') << ToInt(e.id);
        // Compares addresses: the lookup has to return the very row of the table, which would fail
        // for a duplicate id or for a copy of the row.
        EXPECT_EQ(FindCommand(e.id), &e);
    }
    // Every command with a rule can be reached from a menu or a key.
    CommandSnapshot s;
    for (int id = 0; id < 60000; ++id) {
        const auto c = static_cast<CommandId>(id);
        // Sweeps a range of numbers, most of which need not name a command; one with a check state
        // counts as having a rule and must have been seen in the table.
        if (CommandRule(c, s).checked.has_value()) {
            EXPECT_TRUE(seen.count(c)) << id;
        }
    }
}

// --- rules ---

TEST(CommandRules, EnableAndCheckFollowTheState) {
    // One snapshot is changed step by step and not reset, so the order of the checks matters. For
    // example, dual stays true from where it is set, so TransmitB going grey later is due to the
    // transmission.
    CommandSnapshot s;
    // Indexed by mode number, 0 for BPSK31 up to 11 for BPSK63. With these marked selectable, a
    // grey mode item below comes from the state and not from a missing mode.
    for (int m : {0, 1, 2, 4, 10, 11}) {
        s.selectable[m] = true;
    }
    s.mode = ModemMode::Bpsk31;
    EXPECT_EQ(CommandRule(CommandId::Bpsk31, s).checked, true);
    EXPECT_EQ(CommandRule(CommandId::Qpsk31, s).checked, false);
    EXPECT_FALSE(CommandRule(CommandId::Inverted, s).enabled);
    s.mode = ModemMode::Qpsk31;
    EXPECT_TRUE(CommandRule(CommandId::Inverted, s).enabled);
    EXPECT_FALSE(CommandRule(CommandId::TransmitB, s).enabled);  // single channel
    s.dual = true;
    EXPECT_TRUE(CommandRule(CommandId::TransmitB, s).enabled);
    s.soundState = SoundState::Transmit;
    EXPECT_FALSE(CommandRule(CommandId::TransmitB, s).enabled);
    // The mode is selectable, so it is the running transmission that greys it.
    EXPECT_FALSE(CommandRule(CommandId::Bpsk63, s).enabled);
    EXPECT_FALSE(CommandRule(CommandId::Tune, s).enabled);
    s.mode = ModemMode::Pactor;
    EXPECT_FALSE(CommandRule(CommandId::Tx, s).enabled);
    EXPECT_FALSE(CommandRule(CommandId::SeekLeft, s).enabled);
    // Toggles and sound off can be chosen from the menu in every state.
    EXPECT_TRUE(CommandRule(CommandId::Squelch, s).enabled);
    EXPECT_TRUE(CommandRule(CommandId::SoundOff, s).enabled);
    s.seeking = true;
    EXPECT_TRUE(CommandRule(CommandId::StopSeek, s).enabled);
    s.soundHistorySeconds = 30;
    // The number in the text comes from the snapshot and is filled in even while the item is grey.
    // The ampersand marks the menu's access key.
    EXPECT_EQ(CommandRule(CommandId::SaveLastSeconds, s).text, "Save last 30 s&econds...");
    EXPECT_FALSE(CommandRule(CommandId::SaveLastSeconds, s).enabled);
    s.freqMode = FrequencyMode::LowerSideband;
    EXPECT_EQ(CommandRule(CommandId::StartMinusSoundFq, s).checked, true);
    // An item that is no toggle has no check state, which is not the same as being unchecked.
    EXPECT_FALSE(CommandRule(CommandId::About, s).checked.has_value());
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// With Snap off a click lands where it was made. Beside an idle BPSK31 signal
// (two tones 31.25 Hz apart) the AFC may pull it in or leave it, but never
// further away onto one of the tones.
TEST(FrameCommands, WithSnapOffAClickBesideAnIdleSignalDoesNotDriftAway) {
    // The idle pattern puts the tones 15.625 Hz to either side of the carrier, at about 1484.4 and
    // 1515.6 Hz.
    test::PskSignalOptions sig;
    sig.frequency = 1500.0;
    sig.snrDb = 20.0;
    const auto idle = test::SynthesizePsk(test::BpskPhases("", 1200, 0), sig);  // 38 s of idle
    const std::size_t settle = 11025 * 3;
    // Each click lies nearer to a tone than to the carrier. At 1512 Hz the carrier is 12 Hz away
    // and the upper tone under 4 Hz; locking onto that tone would raise the error to about 15.6
    // Hz, well past the half hertz allowed.
    for (double click : {1512.0, 1488.0, 1509.0, 1491.0}) {
        SCOPED_TRACE(::testing::Message() << "clicked at " << click << " Hz");
        Fixture f("[Sound]\nAFC=1\nSnap=0\nLastFq=1000\n");
        ASSERT_TRUE(f.frame->Modem().Settings().afc);
        ASSERT_FALSE(f.Commands().Snapshot().snap);
        // Three seconds come first, so that the levels used for the click already show the signal.
        f.Feed({idle.begin(), idle.begin() + settle});
        // The click: with Snap off the clicked bin's frequency, no signal sought.
        const int sampleRate = f.frame->SampleRate();
        const double clicked = SnapToSignal(f.frame->Levels(), FreqToBin(click, sampleRate),
                                            {sampleRate, false, false, false, false});
        ASSERT_NEAR(clicked, click, 3.0);
        f.frame->TuneChannel(0, clicked);
        // Measured from where the channel really stands, since the click is rounded to a spectrum
        // bin and may be off by up to 3 Hz.
        const double start = std::abs(f.frame->ChannelFrequency(0) - 1500.0);
        double worst = start;
        // Fed second by second so that the largest error on the way is caught, and not just the
        // one at the end.
        for (std::size_t pos = settle; pos + 11025 <= idle.size(); pos += 11025) {
            f.Feed({idle.begin() + static_cast<std::ptrdiff_t>(pos),
                    idle.begin() + static_cast<std::ptrdiff_t>(pos + 11025)});
            worst = std::max(worst, std::abs(f.frame->ChannelFrequency(0) - 1500.0));
        }
        EXPECT_LE(worst, start + 0.5) << "now at " << f.frame->ChannelFrequency(0) << " Hz";
    }
}

}  // namespace
}  // namespace varkona
