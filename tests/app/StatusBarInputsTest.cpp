// The status bar's inputs and the IMD hold, read from the headless frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/StatusBarPanes.h"
#include "modem/ModemEngine.h"
#include "support/FrameHarness.h"

namespace varkona {
namespace {

class StatusBarInputsTest : public ::testing::Test {
protected:
    // A frame ticked by hand: the audio clock stays off.
    static MainFrameLogic& Open(test::FrameHarness& h) {
        h.options.audioClock = false;
        return h.Open();
    }

    // Must stay declared before frame_: members are built in declaration order, and Open needs a
    // finished harness. Destruction runs the other way round.
    test::FrameHarness h_;
    MainFrameLogic& frame_ = Open(h_);
};

// All cases run in order on one frame and nothing is reset between them, so each change stays in
// force for the later ones. AFC and squelch are therefore set off and then on, which forces a real
// change whatever the frame started with.
TEST_F(StatusBarInputsTest, InputsFollowTheFramesState) {
    struct Case {
        const char* what;
        std::function<void(MainFrameLogic&)> change;
        std::function<bool(const StatusInputs&)> shows;
    };
    const Case cases[] = {
        {"channel B's frequency",
         [](MainFrameLogic& f) { f.Modem().Channel(1).channelFrequency = 1234.5; },
         [](const StatusInputs& in) { return in.channelFrequency[1] == 1234.5; }},
        {"the transmit frequency",
         [](MainFrameLogic& f) { f.Modem().Settings().lastFrequency = 1500; },
         [](const StatusInputs& in) { return in.lastFq == 1500; }},
        {"AFC off", [](MainFrameLogic& f) { f.Modem().Settings().afc = false; },
         [](const StatusInputs& in) { return !in.afc; }},
        {"AFC on", [](MainFrameLogic& f) { f.Modem().Settings().afc = true; },
         [](const StatusInputs& in) { return in.afc; }},
        {"squelch off", [](MainFrameLogic& f) { f.Modem().Settings().squelch = false; },
         [](const StatusInputs& in) { return !in.squelch; }},
        {"squelch on", [](MainFrameLogic& f) { f.Modem().Settings().squelch = true; },
         [](const StatusInputs& in) { return in.squelch; }},
        {"snap", [](MainFrameLogic& f) { f.Settings().snap = true; },
         [](const StatusInputs& in) { return in.snap; }},
        {"UTC", [](MainFrameLogic& f) { f.Settings().utc = true; },
         [](const StatusInputs& in) { return in.utc; }},
        {"sound frequencies", [](MainFrameLogic& f) { f.Settings().showSoundFq = true; },
         [](const StatusInputs& in) { return in.showSoundFq; }},
        {"flashing TX", [](MainFrameLogic& f) { f.Settings().flashingTx = true; },
         [](const StatusInputs& in) { return in.flashingTx; }},
        {"IMD always shown", [](MainFrameLogic& f) { f.Settings().alwaysShowImd = true; },
         [](const StatusInputs& in) { return in.alwaysShowImd; }},
        {"the tick",
         [](MainFrameLogic& f) {
             // The count of 2 holds only because no earlier case ticks the frame and the audio
             // clock is off. A case that calls Tick added above this one would break it.
             f.Tick();
             f.Tick();
         },
         [](const StatusInputs& in) { return in.tick == 2; }},
        {"the measure at the cursor",
         [](MainFrameLogic& f) {
             CursorMeasurement m;
             m.inRange = true;
             // Whole numbers such as 24 and 31 are exact in float, so the == against double values
             // below is reliable.
             m.imd = 24.0f;
             m.signalToNoise = 31.0f;
             f.CursorMeasured(m);
         },
         [](const StatusInputs& in) { return in.imd == 24.0 && in.signalToNoise == 31.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(frame_);
        // The time is passed in rather than read from a clock, so it can be checked exactly.
        const StatusInputs in = frame_.StatusBarInputs(1700000000);
        EXPECT_TRUE(c.shows(in));
        EXPECT_EQ(in.now, 1700000000);
        EXPECT_EQ(in.mode, frame_.Modem().Mode());
        EXPECT_EQ(in.soundState, frame_.SoundState());
        // The contact is the log's, which the frame does not hold.
        EXPECT_TRUE(in.call.empty());
    }
}

// The hold freezes the IMD reading alone. The signal to noise ratio keeps following the cursor,
// and the Receive command ends the hold.
TEST_F(StatusBarInputsTest, ImdHoldKeepsTheReadingUntilTheReceiveCommand) {
    CursorMeasurement m;
    m.inRange = true;
    m.imd = 26.0f;
    m.signalToNoise = 40.0f;
    frame_.CursorMeasured(m);
    EXPECT_FALSE(frame_.StatusBarInputs(0).imdHold);

    // Set after the first measure, so 26 is the reading that gets frozen and the 12 sent next must
    // not replace it.
    frame_.SetImdHold(true);
    m.imd = 12.0f;
    m.signalToNoise = 13.0f;
    frame_.CursorMeasured(m);
    StatusInputs in = frame_.StatusBarInputs(0);
    EXPECT_TRUE(in.imdHold);
    EXPECT_EQ(in.imd, 26.0);            // held
    EXPECT_EQ(in.signalToNoise, 13.0);  // goes on
    // The text mixes the held 26 with the running 13. As 13 - 26 is below 3, the reading is shown
    // as a bound, with "<".
    EXPECT_EQ(ImdPaneText(in), "IMD: < -26 dB");

    frame_.Commands().Receive();
    EXPECT_FALSE(frame_.ImdHold());
    // The same measure that was kept out during the hold is sent again, and now its 12 gets
    // through.
    frame_.CursorMeasured(m);
    in = frame_.StatusBarInputs(0);
    EXPECT_FALSE(in.imdHold);
    EXPECT_EQ(in.imd, 12.0);
}

}  // namespace
}  // namespace varkona
