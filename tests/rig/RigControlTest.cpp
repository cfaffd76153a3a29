/*
 * Drives a RigControl through a real SerialPort on a pseudo-terminal, with the line driver, the
 * prompt and the CAT program replaced by recording fakes. A test fills Settings(), opens with
 * OpenRigPort() or ApplyPttDialog(), then keys, changes band or sends a frequency. Results are
 * read at the far ends: line levels from FakeLines, bytes from the pty master, starts and
 * terminations from FakeCat.
 */
#include "rig/RigControl.h"

#include <gtest/gtest.h>

#include "RigTestSupport.h"

namespace varkona {
namespace {

using test::FakeLines;
using test::Pty;

class FakeCat final : public CatProgram {
public:
    bool Start(bool settings) override {
        starts.push_back(settings);
        running = true;
        return true;
    }
    // Counts just the calls that end a running program, so a call made before the first Start
    // leaves the count at 0.
    void Terminate() override {
        if (running) {
            ++terminations;
        }
        running = false;
    }
    bool IsRunning() override { return running; }
    std::vector<bool> starts;
    int terminations = 0;
    bool running = false;
};

class ScriptedPrompt final : public RigPrompt {
public:
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        // The counter drops after the comparison: 2 gives yes, yes, no, hence three questions.
        // Left at 0, the first question already gets a no.
        return yesAnswers-- > 0;
    }
    int yesAnswers = 0;
    std::vector<std::string> asked;
};

// Member order matters: port is built from lines, and rig from port, prompt and cat. Destruction
// runs backwards, so rig and port end while the pty and the fakes still exist.
struct Rig {
    Rig() : port(lines), rig(port, prompt, cat) { port.SetDevicePath(1, pty.SlavePath()); }
    Pty pty;
    FakeLines lines;
    SerialPort port;
    ScriptedPrompt prompt;
    FakeCat cat;
    RigControl rig;
};

TEST(RigControlTest, PttAndBandLinesForEveryModeAndChoice) {
    // For each combination: the lines after SetPtt(on) and SetPtt(off).
    struct Case {
        int fourband;
        bool rtsAsPtt, dtrAsPtt;
        bool rtsOn, dtrOn, rtsOff, dtrOff;
    };
    // Fourband 0 raises both lines on key-down whatever the flags say, and on key-up lowers just
    // the flagged ones: {0, true, false} ends with RTS low and DTR still high. Fourband 2 keys RTS
    // alone, flags or not, and fourband 1 moves neither line.
    const Case cases[] = {
        {0, false, false, true, true, true, true},    {0, true, false, true, true, false, true},
        {0, false, true, true, true, true, false},    {0, true, true, true, true, false, false},
        {2, false, false, true, false, false, false}, {2, true, true, true, false, false, false},
        {1, true, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Fourband " << c.fourband << " RtsAsPtt " << c.rtsAsPtt
                                        << " DtrAsPtt " << c.dtrAsPtt);
        Rig r;
        ASSERT_TRUE(r.pty.Ok());
        r.rig.Settings() = {1, c.rtsAsPtt, c.dtrAsPtt, c.fourband, 9600, false, 4};
        r.rig.OpenRigPort();
        ASSERT_EQ(r.port.State(), 1);
        EXPECT_FALSE(r.lines.Rts());  // opening never keys
        EXPECT_FALSE(r.lines.Dtr());
        r.rig.SetPtt(true);
        EXPECT_EQ(r.lines.Rts(), c.rtsOn);
        EXPECT_EQ(r.lines.Dtr(), c.dtrOn);
        r.rig.SetPtt(false);
        EXPECT_EQ(r.lines.Rts(), c.rtsOff);
        EXPECT_EQ(r.lines.Dtr(), c.dtrOff);
    }
}

TEST(RigControlTest, BandCodesOnTheLines) {
    for (int fourband : {0, 1, 2}) {
        for (int code = 0; code < 4; ++code) {
            SCOPED_TRACE(testing::Message() << "Fourband " << fourband << " code " << code);
            Rig r;
            r.rig.Settings() = {1, true, true, fourband, 9600, false, 4};
            r.rig.OpenRigPort();
            // Keying first puts RTS high for fourband 0 and 2, so a band change that dropped it
            // would show against rtsBefore.
            r.rig.SetPtt(true);
            const bool rtsBefore = r.lines.Rts();
            const bool dtrBefore = r.lines.Dtr();
            r.rig.SetBandLines(code);
            switch (fourband) {
                case 0:
                    EXPECT_EQ(r.lines.Rts(), rtsBefore);
                    EXPECT_EQ(r.lines.Dtr(), dtrBefore);
                    break;
                case 1:
                    // Bit 1 of the code goes to RTS and bit 0 to DTR, so code 2 gives RTS high and
                    // DTR low.
                    EXPECT_EQ(r.lines.Rts(), (code & 2) != 0);
                    EXPECT_EQ(r.lines.Dtr(), (code & 1) != 0);
                    break;
                case 2:
                    EXPECT_EQ(r.lines.Rts(), rtsBefore);  // still push-to-talk
                    EXPECT_EQ(r.lines.Dtr(), (code & 1) != 0);
                    break;
            }
        }
    }
}

TEST(RigControlTest, NoComPortStartsTheCatProgramAndTouchesNoLine) {
    for (int number : {RigControl::kPortNone, RigControl::kPortExternal}) {
        Rig r;
        r.rig.Settings().number = number;
        // CI-V is switched on so that the refusal by SendBandFrequency below comes from the
        // missing port and not from this setting.
        r.rig.Settings().useIcomCiv = true;
        std::vector<bool> heard;
        r.rig.SetPttListener([&](bool on) { heard.push_back(on); });
        r.rig.OpenRigPort();
        EXPECT_EQ(r.cat.starts, std::vector<bool>{false});
        EXPECT_EQ(r.port.State(), -1);
        r.rig.SetPtt(true);
        r.rig.SetPtt(false);
        r.rig.SetBandLines(3);
        EXPECT_FALSE(r.rig.SendBandFrequency(14070.0f));
        EXPECT_TRUE(r.lines.Changes().empty());
        EXPECT_EQ(heard, (std::vector<bool>{true, false}));
        // Re-opening ends the running CAT program before anything else.
        r.rig.OpenRigPort();
        EXPECT_EQ(r.cat.terminations, 1);
    }
}

TEST(RigControlTest, FailedOpenAsksAgainUntilNo) {
    Rig r;
    r.port.SetDevicePath(2, "/nonexistent/ttyUSB1");
    r.rig.Settings().number = 2;
    r.prompt.yesAnswers = 2;
    r.rig.OpenRigPort();
    ASSERT_EQ(r.prompt.asked.size(), 3u);
    EXPECT_EQ(r.prompt.asked[0],
              "Cannot open /nonexistent/ttyUSB1: No such file or directory (is the interface "
              "plugged in?).\r\nTry again?");
    EXPECT_EQ(r.rig.Settings().number, RigControl::kPortNone);
    EXPECT_TRUE(r.cat.starts.empty());  // No does not fall back to the CAT program
}

TEST(RigControlTest, BandApplySendsCivFrameThroughThePort) {
    Rig r;
    ASSERT_TRUE(r.pty.Ok());
    r.rig.Settings() = {1, true, false, 0, 9600, true, 0x04};
    // The PTT dialog's OK: model and baud come as the lists' texts.
    r.rig.ApplyPttDialog({1, true, "19200", "58   IC706mk2G", true, false});
    EXPECT_EQ(r.rig.Settings().icomAddr, 0x58);
    EXPECT_EQ(r.rig.Settings().serialSpeed, 19200);
    ASSERT_EQ(r.port.State(), 1);
    EXPECT_EQ(r.port.LastParameters().baud, 19200);
    EXPECT_FALSE(r.lines.Rts());

    r.rig.ApplyBand(0, 1838.0f);
    // 1838 kHz is 1838000 Hz, sent as ten BCD digits, lowest pair first: 0001838000 becomes 00 80
    // 83 01 00. Two FE bytes, the radio address 58, E0 and command 05 go before it and FD ends the
    // frame, 11 bytes in all.
    EXPECT_EQ(r.pty.ReadBytes(11), (std::vector<std::uint8_t>{0xFE, 0xFE, 0x58, 0xE0, 0x05, 0x00,
                                                              0x80, 0x83, 0x01, 0x00, 0xFD}));
    EXPECT_FALSE(r.rig.SendBandFrequency(0.0f));  // a start of 0 sends nothing
    r.rig.Settings().useIcomCiv = false;
    EXPECT_FALSE(r.rig.SendBandFrequency(14070.0f));
    EXPECT_TRUE(r.pty.Drain(100).empty());
}

TEST(RigControlTest, PttDialogTextsWithoutNumbersFallBack) {
    Rig r;
    r.rig.Settings().icomAddr = 0x26;
    // "abc" holds no decimal number, so the speed becomes 1200, while "IC781" does not start with
    // a hex address and the earlier 0x26 stays.
    r.rig.ApplyPttDialog({10, true, "abc", "IC781", false, true});
    EXPECT_EQ(r.rig.Settings().serialSpeed, 1200);
    EXPECT_EQ(r.rig.Settings().icomAddr, 0x26);
    EXPECT_EQ(r.rig.Settings().number, RigControl::kPortExternal);
    EXPECT_TRUE(r.rig.Settings().dtrAsPtt);
    EXPECT_EQ(r.cat.starts.size(), 1u);
}

TEST(RigControlTest, LostPortIsReportedOnce) {
    Rig r;
    r.rig.Settings().number = 1;
    r.rig.OpenRigPort();
    ASSERT_EQ(r.port.State(), 1);
    EXPECT_FALSE(r.rig.TakePortLost());
    r.pty.CloseMaster();
    bool lost = false;
    for (int i = 0; i < 300 && !lost; ++i) {
        // TakePortLost clears the report as it returns it, so the loop has to stop at the first
        // true; one more call would overwrite lost with false.
        lost = r.rig.TakePortLost();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(lost);
    EXPECT_FALSE(r.rig.TakePortLost());
}

}  // namespace
}  // namespace varkona
