/*
 * Sends key events to widgets of the real main window and checks that the same key acts
 * differently depending on where the focus is: the outgoing text, the received text or a log bar
 * field. The fixture opens the window with a call and a start frequency set. The tests then focus
 * a widget, send a key and read back the focus, transmit frequency, sound state or caret. State
 * carries over from step to step inside a test, so the order of the presses matters there.
 */
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/FrameCommands.h"
#include "app/ui/CMainFrame.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "support/QtTestApp.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

// The key map of the user guide, key by key, through real key events on the
// focused widget of the real window.
class KeyMapTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        WriteIni("[Station]\nCall=VK0TST\n[Sound]\nLastFq=1000\n");
        OpenWindow(test::HandDevice(true));
        // Qt reports a focus widget only while the window is active, so without this the focus
        // check in Press would fail.
        QApplication::setActiveWindow(frame_.get());
        bar_ = frame_->logbook()->Bar();
        // A field in a hidden dock cannot take the focus. A fatal failure here keeps the test body
        // from running.
        ASSERT_TRUE(frame_->logbook()->BarDock()->isVisible());
    }
    // Gives `w` the focus as a click would, and presses the key there.
    void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The reason matters: a line edit selects its whole text when Tab brings the focus, and
        // Left would then collapse that selection instead of stepping back one character.
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // A failure here leaves only this helper, before the key is sent; the calling test carries
        // on with its own checks.
        ASSERT_EQ(QApplication::focusWidget(), w);
        QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
        QApplication::processEvents();
    }
    double Frequency() const {
        return frame_->logic().ChannelFrequency(frame_->logic().TransmitChannel());
    }
    QWidget* Field(CLogBar::Field f) const { return bar_->Edit(f); }

    // Set in SetUp and owned by the window, not by the fixture.
    CLogBar* bar_ = nullptr;
};

TEST_F(KeyMapTest, TabMovesTheFocusAndNeverTypes) {
    CKbdBufferView* kbd = frame_->kbdView();
    CRxView* rx = frame_->rxView(0);
    // The forward rows form one ring: received text, outgoing text, Call, Name, QTH, Rcvd, Sent,
    // Band, Notes and back to received text. Each row sets its own starting focus, so a wrong step
    // does not shift the rows after it.
    const struct {
        const char* name;
        QWidget* from;
        int key;
        QWidget* to;
    } cases[] = {
        {"tx Tab", kbd, Qt::Key_Tab, Field(CLogBar::CallField)},
        {"tx Shift+Tab", kbd, Qt::Key_Backtab, rx},
        {"rx Tab", rx, Qt::Key_Tab, kbd},
        {"rx Shift+Tab", rx, Qt::Key_Backtab, Field(CLogBar::NotesField)},
        {"Call Tab", Field(CLogBar::CallField), Qt::Key_Tab, Field(CLogBar::NameField)},
        {"Name Tab", Field(CLogBar::NameField), Qt::Key_Tab, Field(CLogBar::QthField)},
        {"QTH Tab", Field(CLogBar::QthField), Qt::Key_Tab, Field(CLogBar::RstReceivedField)},
        {"Rcvd Tab", Field(CLogBar::RstReceivedField), Qt::Key_Tab, Field(CLogBar::RstSentField)},
        {"Sent Tab", Field(CLogBar::RstSentField), Qt::Key_Tab, bar_->BandList()},
        {"Band Tab", bar_->BandList(), Qt::Key_Tab, Field(CLogBar::NotesField)},
        {"Notes Tab", Field(CLogBar::NotesField), Qt::Key_Tab, rx},
        {"Notes Shift+Tab", Field(CLogBar::NotesField), Qt::Key_Backtab, bar_->BandList()},
        {"Name Shift+Tab", Field(CLogBar::NameField), Qt::Key_Backtab, Field(CLogBar::CallField)},
        {"Call Shift+Tab", Field(CLogBar::CallField), Qt::Key_Backtab, kbd},
    };
    for (const auto& c : cases) {
        // Qt delivers Shift+Tab as Key_Backtab with Shift still held, so the event carries both.
        Press(c.from, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), c.to)
            << c.name << ": focus on " << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_TRUE(kbd->toPlainText().isEmpty()) << "no TAB goes into the outgoing text";

    // Typed fields keep what was typed into each.
    Field(CLogBar::CallField)->setFocus();
    QTest::keyClicks(Field(CLogBar::CallField), "k1abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Goes to whatever has the focus now, so the name lands in its field only if the Tab before it
    // moved on.
    QTest::keyClicks(QApplication::focusWidget(), "ann");
    EXPECT_EQ(bar_->Edit(CLogBar::CallField)->text().toUpper(), "K1ABC");
    EXPECT_EQ(bar_->Edit(CLogBar::NameField)->text().toLower(), "ann");
}

TEST_F(KeyMapTest, EscLeavesTheLogBarAndEndsTheTransmissionElsewhere) {
    CKbdBufferView* kbd = frame_->kbdView();
    kbd->setFocus();
    QTest::keyClicks(kbd, "cq");
    frame_->Perform(CommandId::Tx);
    ASSERT_EQ(frame_->SoundState(), SoundState::Transmit);
    // Esc in a log bar field only hands the focus back to the outgoing text; transmission goes on
    // and the text stays.
    for (CLogBar::Field f : {CLogBar::CallField, CLogBar::NotesField}) {
        Press(Field(f), Qt::Key_Escape);
        EXPECT_EQ(frame_->SoundState(), SoundState::Transmit) << f;
        EXPECT_EQ(QApplication::focusWidget(), kbd) << f;
        EXPECT_EQ(kbd->toPlainText(), "cq");
    }
    Press(kbd, Qt::Key_Escape);
    EXPECT_EQ(frame_->SoundState(), SoundState::Receive);
    frame_->Perform(CommandId::Tx);
    Press(frame_->rxView(0), Qt::Key_Escape);
    EXPECT_EQ(frame_->SoundState(), SoundState::Receive);
}

TEST_F(KeyMapTest, CtrlArrowsNudgeWhereverTheFocusIs) {
    CKbdBufferView* kbd = frame_->kbdView();
    kbd->setFocus();
    QTest::keyClicks(kbd, "one two");
    // After "one two" the caret is at 7. An editor's own Ctrl+Left would take it to 4, the start
    // of "two".
    const int caret = kbd->textCursor().position();
    const struct {
        const char* name;
        QWidget* where;
        int key;
        Qt::KeyboardModifiers mods;
        double step;
    } cases[] = {
        {"tx Ctrl+Left", kbd, Qt::Key_Left, Qt::ControlModifier, -10},
        {"tx Ctrl+Right", kbd, Qt::Key_Right, Qt::ControlModifier, +10},
        {"tx Ctrl+Shift+Left", kbd, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, -10},
        {"tx Ctrl+Shift+Right", kbd, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, +10},
        {"tx Alt+Left", kbd, Qt::Key_Left, Qt::AltModifier, -1},
        {"rx Ctrl+Right", frame_->rxView(0), Qt::Key_Right, Qt::ControlModifier, +10},
        {"rx Alt+Right", frame_->rxView(0), Qt::Key_Right, Qt::AltModifier, +1},
        {"Call Ctrl+Left", Field(CLogBar::CallField), Qt::Key_Left, Qt::ControlModifier, -10},
        {"Notes Ctrl+Right", Field(CLogBar::NotesField), Qt::Key_Right, Qt::ControlModifier, +10},
    };
    for (const auto& c : cases) {
        // Read afresh for each row because the nudges add up: the nine steps leave the frequency
        // 10 higher than at the start.
        const double before = Frequency();
        Press(c.where, c.key, c.mods);
        EXPECT_NEAR(Frequency() - before, c.step, 0.01) << c.name;
    }
    EXPECT_EQ(kbd->textCursor().position(), caret) << "the caret did not move by words";
    EXPECT_EQ(kbd->toPlainText(), "one two");
}

TEST_F(KeyMapTest, ArrowsMoveTheCaretOrSeek) {
    CKbdBufferView* kbd = frame_->kbdView();
    kbd->setFocus();
    QTest::keyClicks(kbd, "abc");
    // The caret goes from 3 to 2, since the arrows do not seek yet.
    Press(kbd, Qt::Key_Left);
    EXPECT_EQ(kbd->textCursor().position(), 2);
    EXPECT_FALSE(frame_->logic().Commands().Seeking());

    frame_->Perform(CommandId::ArrowsForSeek);
    ASSERT_TRUE(frame_->logic().Settings().arrowsForSeek);
    // In a log-bar field the arrows stay the caret's.
    QTest::keyClicks(Field(CLogBar::CallField), "k1");
    Press(Field(CLogBar::CallField), Qt::Key_Left);
    EXPECT_FALSE(frame_->logic().Commands().Seeking());
    EXPECT_EQ(bar_->Edit(CLogBar::CallField)->cursorPosition(), 1);
    // In the panes they seek, and a seek ends a scan.
    for (QWidget* pane : {static_cast<QWidget*>(kbd), static_cast<QWidget*>(frame_->rxView(0))}) {
        // Started again for each pane, because the seek from the previous round has ended the
        // scan.
        frame_->Perform(CommandId::StartScan);
        Press(pane, Qt::Key_Right);
        EXPECT_EQ(frame_->logic().Commands().ScanState(), ScanState::Off);
        // Ends this pane's seek so that it does not run on into the next round.
        frame_->logic().Commands().StopSeek();
    }
    // Still 2 from the first Left: the Right pressed in this pane was taken as a seek and did not
    // move the caret to 3.
    EXPECT_EQ(kbd->textCursor().position(), 2);
}

}  // namespace
}  // namespace varkona
