/*
 * Checks how the status bar's look is worked out from a plain StatusInputs value, with no window
 * or frame involved. ComputeStatusPanes turns the inputs into one look per pane, indexed by the
 * kPane constants, while LeftClickAction and StatusMenuItems turn the same inputs into commands.
 * Most tests walk a table of cases and build fresh inputs for each row, so a field a row does not
 * set keeps its default. The date test also changes the time zone of the whole process and puts it
 * back afterwards.
 */
#include "app/StatusBarPanes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace varkona {
namespace {

// The tick matters only when flashing is on and the state is Transmit: tick 7 shows the text and
// tick 8 hides it. Every other row stays visible, on even ticks too.
TEST(StatusBarPanesTest, FlashingTxTextShowsOnOddTicksOnlyWhileTransmitting) {
    using enum SoundState;
    struct Case {
        bool flashing;
        SoundState soundState;
        std::uint64_t tick;
        bool visible;
    } cases[] = {
        {true, Transmit, 7, true}, {true, Transmit, 8, false}, {true, Receive, 8, true},
        {true, Off, 8, true},      {false, Transmit, 8, true}, {false, Transmit, 7, true},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.flashingTx = c.flashing;
        in.soundState = c.soundState;
        in.tick = c.tick;
        EXPECT_EQ(ComputeStatusPanes(in)[kPaneTx].textVisible, c.visible)
            << c.flashing << " " << static_cast<int>(c.soundState) << " " << c.tick;
    }
}

// The TX pane needs both showFq and a locked frequency before it gives a number, while the RX pane
// needs showFq alone. The samples carry eights in place of the digits, so they depend on the form
// of the text and not on the frequency.
TEST(StatusBarPanesTest, FrequenciesInTxAndRxPanes) {
    struct Case {
        bool showFq, locked, transmitSwapped, cursorsSwapped;
        const char* txText;
        const char* txSample;
        const char* rxText;
        const char* rxSample;
    } cases[] = {
        // An unlocked transmit frequency follows the cursor: no number in TX.
        {true, false, false, false, "TX", "TX", "RX: 1000.0 Hz", "RX: 8888.8 Hz"},
        {true, true, false, false, "TX: 1234.5 Hz", "TX: 8888.8 Hz", "RX: 1000.0 Hz",
         "RX: 8888.8 Hz"},
        {false, true, false, false, "TX", "TX", "RX", "RX"},
        // Channel B is the active one when exactly one swap is set.
        {true, false, true, false, "TX", "TX", "RX: 1500.2 Hz", "RX: 8888.8 Hz"},
        {true, false, false, true, "TX", "TX", "RX: 1500.2 Hz", "RX: 8888.8 Hz"},
        {true, false, true, true, "TX", "TX", "RX: 1000.0 Hz", "RX: 8888.8 Hz"},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.showSoundFq = c.showFq;
        in.txLocked = c.locked;
        in.transmitSwapped = c.transmitSwapped;
        in.cursorsSwapped = c.cursorsSwapped;
        in.channelFrequency[0] = 1000.0;
        // Two decimals, to show the rounding to one: 1500.23 becomes 1500.2 and 1234.46 becomes
        // 1234.5.
        in.channelFrequency[1] = 1500.23;
        in.lastFq = 1234.46;
        const StatusPanes p = ComputeStatusPanes(in);
        EXPECT_EQ(p[kPaneTx].text, c.txText);
        EXPECT_EQ(p[kPaneTx].sample, c.txSample);
        EXPECT_EQ(p[kPaneRx].text, c.rxText);
        EXPECT_EQ(p[kPaneRx].sample, c.rxSample);
        EXPECT_EQ(p[kPaneTx].extraWidth, 11);
        EXPECT_EQ(p[kPaneRx].extraWidth, 11);
    }
}

// In the TX pane the padlock wins over the swap: locked and swapped gives Padlock there but
// Chevron in RX. Without a lock both panes show the same glyph, Diamond or, when swapped, Chevron.
// Colour goes to the pane of the running direction alone, so with the sound off both are grey.
TEST(StatusBarPanesTest, TxAndRxGlyphsFollowStateLockAndSwap) {
    using G = PaneGlyph;
    using I = PaneInk;
    using enum SoundState;
    struct Case {
        SoundState soundState;
        bool locked, swapped;
        G txGlyph;
        I txGlyphInk, txInk;
        // Raised means not in use, and is compared with the pane's checked flag: TX is raised in
        // Receive, RX in Transmit, and both in Off.
        bool txRaised;
        G rxGlyph;
        I rxGlyphInk, rxInk;
        bool rxRaised;
    } cases[] = {
        {Receive, false, false, G::Diamond, I::Grey, I::Grey, true, G::Diamond, I::DarkRed, I::Text,
         false},
        {Receive, true, true, G::Padlock, I::Grey, I::Grey, true, G::Chevron, I::DarkBlue, I::Text,
         false},
        {Transmit, false, false, G::Diamond, I::DarkRed, I::Text, false, G::Diamond, I::Grey,
         I::Grey, true},
        {Transmit, false, true, G::Chevron, I::DarkBlue, I::Text, false, G::Chevron, I::Grey,
         I::Grey, true},
        {Transmit, true, true, G::Padlock, I::DarkGreen, I::Text, false, G::Chevron, I::Grey,
         I::Grey, true},
        {Off, false, false, G::Diamond, I::Grey, I::Grey, true, G::Diamond, I::Grey, I::Grey, true},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.soundState = c.soundState;
        in.txLocked = c.locked;
        in.transmitSwapped = c.swapped;
        const StatusPanes p = ComputeStatusPanes(in);
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.soundState) << c.locked << c.swapped);
        EXPECT_EQ(p[kPaneTx].glyph, c.txGlyph);
        EXPECT_EQ(p[kPaneTx].glyphInk, c.txGlyphInk);
        EXPECT_EQ(p[kPaneTx].ink, c.txInk);
        EXPECT_EQ(p[kPaneTx].checked, c.txRaised);
        EXPECT_EQ(p[kPaneRx].glyph, c.rxGlyph);
        EXPECT_EQ(p[kPaneRx].glyphInk, c.rxGlyphInk);
        EXPECT_EQ(p[kPaneRx].ink, c.rxInk);
        EXPECT_EQ(p[kPaneRx].checked, c.rxRaised);
    }
}

// For the option panes checked means the option is off, so default inputs give checked and grey.
// The IMD pane works the other way round and is checked while the hold is on.
TEST(StatusBarPanesTest, OptionPanesRaiseWhenOffAndGreyOut) {
    StatusInputs in;
    StatusPanes p = ComputeStatusPanes(in);
    EXPECT_TRUE(p[kPaneSwap].checked);
    EXPECT_EQ(p[kPaneSwap].ink, PaneInk::Grey);
    EXPECT_TRUE(p[kPaneSquelch].checked);
    EXPECT_EQ(p[kPaneSquelch].ink, PaneInk::Grey);
    EXPECT_TRUE(p[kPaneAfc].checked);
    EXPECT_EQ(p[kPaneAfc].ink, PaneInk::Grey);
    EXPECT_TRUE(p[kPaneSnap].checked);
    EXPECT_EQ(p[kPaneSnap].ink, PaneInk::Grey);
    EXPECT_FALSE(p[kPaneImd].checked);

    in.transmitSwapped = true;
    in.dual = true;
    in.squelch = true;
    in.afc = true;
    in.snap = true;
    in.imdHold = true;
    // One swap is set and the other is not, which makes index 1 the active channel. Opening index
    // 0 therefore leaves the squelch pane red.
    in.squelchOpen[0] = true;  // channel B is active: its squelch is closed
    p = ComputeStatusPanes(in);
    EXPECT_FALSE(p[kPaneSwap].checked);
    EXPECT_EQ(p[kPaneSwap].ink, PaneInk::Text);
    EXPECT_FALSE(p[kPaneSquelch].checked);
    EXPECT_EQ(p[kPaneSquelch].ink, PaneInk::Red);
    EXPECT_FALSE(p[kPaneAfc].checked);
    EXPECT_EQ(p[kPaneAfc].ink, PaneInk::Text);
    EXPECT_FALSE(p[kPaneSnap].checked);
    EXPECT_EQ(p[kPaneSnap].ink, PaneInk::Text);
    EXPECT_TRUE(p[kPaneImd].checked);

    // Now the active channel's squelch is open, and the ink turns from red to the normal text
    // colour.
    in.squelchOpen[1] = true;
    EXPECT_EQ(ComputeStatusPanes(in)[kPaneSquelch].ink, PaneInk::Text);
}

// Inversion shows only for QPSK, as "QPSKi"; BPSK reads the same either way. Numbers without a
// known mode, here 5 and -1, give "?".
TEST(StatusBarPanesTest, ModeTexts) {
    struct Case {
        int mode;
        bool inverted;
        const char* text;
    } cases[] = {
        {0, false, "BPSK"},  {0, true, "BPSK"},     {1, false, "QPSK"},    {1, true, "QPSKi"},
        {2, false, "FSK31"}, {3, false, "FSK31B"},  {4, false, "FSK63"},   {6, false, "RTTY"},
        {7, false, "MTTY"},  {10, false, "PACTOR"}, {11, false, "BPSK63"}, {5, false, "?"},
        {-1, false, "?"},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.mode = ModeFromNumber(c.mode);
        in.invQpsk = c.inverted;
        const PaneLook mode = ComputeStatusPanes(in)[kPaneMode];
        EXPECT_EQ(mode.text, c.text) << c.mode;
        EXPECT_EQ(mode.sample, c.text);
    }
    // The weak-signal receiver shows beside the PSK modes it decodes.
    for (const auto& [number, text] : {std::pair{0, "BPSK weak"},
                                       {1, "QPSKi weak"},
                                       {11, "BPSK63 weak"},
                                       {2, "FSK31"},
                                       {10, "PACTOR"}}) {
        StatusInputs in;
        in.mode = ModeFromNumber(number);
        // Set for every row to show that only QPSK gains the "i". FSK31 and PACTOR must also stay
        // free of the "weak" suffix.
        in.invQpsk = true;
        in.weakReceiver = true;
        EXPECT_EQ(ComputeStatusPanes(in)[kPaneMode].text, text) << number;
    }
}

// A reading appears when imdBusy is above zero, when it is always shown, or during a hold;
// otherwise the label stands alone. It becomes a bound with "<" when the ratio minus the IMD is
// below 3: 28 - 25 is 3 and gives a plain reading, 27.9 - 25 gives a bound. The number is rounded
// and right-aligned in four places, so 0.2 prints as 0 without a minus sign.
TEST(StatusBarPanesTest, ImdTexts) {
    struct Case {
        int busy;
        bool always, hold;
        double imd, snr;
        const char* text;
    } cases[] = {
        {0, false, false, 25.0, 40.0, "IMD:"},
        {3, false, false, 25.0, 40.0, "IMD:  -25 dB"},
        {1, false, false, 25.0, 28.0, "IMD:  -25 dB"},   // r - i exactly 3: a true reading
        {1, false, false, 25.0, 27.9, "IMD: < -25 dB"},  // products in the noise: a bound
        {0, true, false, 30.0, 20.0, "IMD: < -30 dB"},
        {0, false, true, 8.0, 50.0, "IMD:   -8 dB"},
        {0, false, true, 0.0, 0.0, "IMD: <   0 dB"},
        {0, false, true, 0.2, 30.0, "IMD:    0 dB"},
        {0, false, true, 123.0, 130.0, "IMD: -123 dB"},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.imdBusy = c.busy;
        in.alwaysShowImd = c.always;
        in.imdHold = c.hold;
        in.imd = c.imd;
        in.signalToNoise = c.snr;
        EXPECT_EQ(ImdPaneText(in), c.text) << c.imd << " " << c.snr;
        // The pane must carry the same text as the helper called directly.
        EXPECT_EQ(ComputeStatusPanes(in)[kPaneImd].text, c.text);
    }
    // The sample is in the bound form even for default inputs, which ask for no reading.
    EXPECT_EQ(ComputeStatusPanes({})[kPaneImd].sample, "IMD: <-88 dB");
}

// The call decides whether there is a text at all: a name without a call gives an empty pane, even
// when unsaved. The star marks an unsaved contact, and the brackets are left out when the name is
// empty.
TEST(StatusBarPanesTest, MessagePaneShowsTheContact) {
    struct Case {
        const char* call;
        const char* name;
        bool unsaved;
        const char* text;
    } cases[] = {
        {"", "Ann", true, ""},
        {"", "", false, ""},
        {"VK0ABC", "Ann", true, "* VK0ABC (Ann)"},
        {"VK0ABC", "Ann", false, "VK0ABC (Ann)"},
        {"VK0ABC", "", true, "* VK0ABC"},
        {"VK0ABC", "", false, "VK0ABC"},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.call = c.call;
        in.name = c.name;
        in.qsoUnsaved = c.unsaved;
        EXPECT_EQ(ComputeStatusPanes(in)[kPaneMessage].text, c.text);
    }
}

// Sets TZ for the whole process and restores it on scope exit, so that other tests keep their
// zone. tzset must follow each change for the C library to take it up.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            // Copied into a string at once, since the pointer from getenv may no longer hold the
            // old value after setenv.
            old_ = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // An unset TZ is removed again rather than set to an empty string, which is a different
        // setting.
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// In a POSIX zone string the offset is what is added to local time to reach UTC, so a zone ahead
// of UTC has a negative number. Only the UTC time carries the "z" mark, and the trailing blanks
// are part of the expected texts.
TEST(StatusBarPanesTest, DateAndTimeInUtcOrLocalTime) {
    // Tests run in the C locale: "%x" is mm/dd/yy and "%X" is HH:MM:SS.
    ScopedTimeZone tz("XYZ-10");       // ten hours ahead of UTC
    const std::time_t t = 1797315090;  // 2026-12-15 06:11:30 UTC
    StatusInputs in;
    in.now = t;
    in.utc = true;
    StatusPanes p = ComputeStatusPanes(in);
    EXPECT_EQ(p[kPaneDate].text, "12/15/26 ");
    EXPECT_EQ(p[kPaneTime].text, "06:11:30 z ");
    EXPECT_EQ(p[kPaneTime].sample, p[kPaneTime].text);
    in.utc = false;
    p = ComputeStatusPanes(in);
    EXPECT_EQ(p[kPaneDate].text, "12/15/26 ");
    EXPECT_EQ(p[kPaneTime].text, "16:11:30 ");
    // Fourteen hours on it is 20:11:30 UTC on the 15th, but 06:11:30 on the 16th in local time.
    in.now = t + 14 * 3600;  // local midnight has passed, UTC's has not
    EXPECT_EQ(DatePaneText(in.now, false), "12/16/26 ");
    EXPECT_EQ(DatePaneText(in.now, true), "12/15/26 ");
}

// A command of 0 means the click sends nothing. TX answers only from Receive, so with the sound
// off a click there does nothing, while RX answers from both Transmit and Off. A click on the mode
// pane goes from BPSK to BPSK63, and from the other modes tried here to BPSK31.
TEST(StatusBarPanesTest, LeftClickActions) {
    using enum SoundState;
    struct Case {
        int pane;
        SoundState soundState;
        int mode;
        int command;
        // The IMD hold has no command of its own: the click reports it in this separate flag, with
        // command 0.
        bool hold;
    } cases[] = {
        {kPaneMessage, Receive, 0, 0, false},
        {kPaneTx, Receive, 0, ToInt(CommandId::Tx), false},
        {kPaneTx, Transmit, 0, 0, false},
        {kPaneTx, Off, 0, 0, false},
        {kPaneRx, Receive, 0, 0, false},
        {kPaneRx, Transmit, 0, ToInt(CommandId::Rx), false},
        {kPaneRx, Off, 0, ToInt(CommandId::Rx), false},
        {kPaneSwap, Receive, 0, ToInt(CommandId::TransmitSwap), false},
        {kPaneImd, Receive, 0, 0, true},
        {kPaneSquelch, Transmit, 0, ToInt(CommandId::Squelch), false},
        {kPaneAfc, Receive, 0, ToInt(CommandId::Afc), false},
        {kPaneSnap, Receive, 0, ToInt(CommandId::Snap), false},
        {kPaneMode, Receive, 1, ToInt(CommandId::Bpsk31), false},
        {kPaneMode, Transmit, 11, ToInt(CommandId::Bpsk31),
         false},  // mode changes even while transmitting
        {kPaneMode, Receive, 0, ToInt(CommandId::Bpsk63), false},
        {kPaneDate, Receive, 0, 0, false},
        {kPaneTime, Receive, 0, 0, false},
        {kStatusPaneCount, Receive, 0, 0, false},
    };
    for (const Case& c : cases) {
        StatusInputs in;
        in.soundState = c.soundState;
        in.mode = ModeFromNumber(c.mode);
        const PaneClick click = LeftClickAction(c.pane, in);
        EXPECT_EQ(click.command, c.command) << "pane " << c.pane;
        EXPECT_EQ(click.toggleImdHold, c.hold) << "pane " << c.pane;
    }
}

// The three arrays run in step with the menu, one entry per item. An empty text with command 0 is
// a separator and still takes up an index, so adding or moving an item shifts the fixed indexes
// used further down.
TEST(StatusBarPanesTest, RightClickMenu) {
    StatusInputs in;
    in.soundState = SoundState::Receive;
    in.squelch = true;
    in.snap = true;
    in.txLocked = true;
    in.flashingTx = true;
    std::vector<StatusMenuItem> items = StatusMenuItems(in);
    const char* texts[] = {"S&quelch",
                           "&AFC",
                           "S&nap",
                           "Squelch th&reshold...",
                           "",
                           "&Dual channel",
                           "S&wap transmit window",
                           "&Lock TX frequency",
                           "",
                           "&UTC",
                           "Flashing 'T&X'",
                           "Show &frequencies"};
    // Written as plain numbers rather than CommandId names, so a changed id makes the test fail.
    const int commands[] = {32776, 32820, 32819, 32954, 0,     33024,
                            33004, 33022, 0,     32778, 32934, 33025};
    const bool checked[] = {true,  false, true,  false, false, false,
                            false, true,  false, false, true,  false};
    // Has to stop the test on a mismatch, because the loop and the fixed indexes below would read
    // past the end.
    ASSERT_EQ(items.size(), std::size(texts));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, texts[i]);
        EXPECT_EQ(items[i].command, commands[i]);
        EXPECT_EQ(items[i].checked, checked[i]) << texts[i];
        // Separators cannot be checked, nor can the swap (33004) and the threshold entry (32954),
        // which carry out an action instead of showing an option.
        EXPECT_EQ(items[i].checkable,
                  commands[i] != 0 && commands[i] != 33004 && commands[i] != 32954)
            << texts[i];
    }
    EXPECT_TRUE(items[5].enabled);
    EXPECT_FALSE(items[6].enabled);  // swapping needs two channels

    in.dual = true;
    in.afc = true;
    in.utc = true;
    in.showSoundFq = true;
    // The list is a snapshot of the inputs, so it has to be built again after each change.
    items = StatusMenuItems(in);
    EXPECT_TRUE(items[1].checked);
    EXPECT_TRUE(items[5].checked);
    EXPECT_TRUE(items[6].enabled);
    EXPECT_TRUE(items[9].checked);
    EXPECT_TRUE(items[11].checked);

    in.soundState = SoundState::Transmit;  // no channel changes while transmitting
    items = StatusMenuItems(in);
    EXPECT_FALSE(items[5].enabled);
    EXPECT_FALSE(items[6].enabled);
    // Squelch and the TX lock stay available during transmission; only the dual and swap entries
    // are closed.
    EXPECT_TRUE(items[0].enabled);
    EXPECT_TRUE(items[7].enabled);
}

}  // namespace
}  // namespace varkona
