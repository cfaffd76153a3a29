/*
 * Checks the main window's status bar from both sides: state changed through the window must show
 * in the panes, and clicks on the panes must change the settings or the modem. The fixture opens a
 * real window and reads a pane through its look, which holds the text, check, glyph and sample
 * text. State that is written directly, such as a setting or the current contact, needs a tick
 * before the panes are read. Clicks and menu commands are mostly checked without one, so they must
 * refresh the bar themselves. The last test covers the matching entries of the View menu.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ui/CMainFrame.h"
#include "app/ui/CVarkonaStatusBar.h"
#include "logbook/CurrentQso.h"
#include "logbook/ui/LogbookWindows.h"
#include "modem/ModemEngine.h"
#include "support/MainWindowHarness.h"

namespace varkona {
namespace {

class StatusBarTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // AFC starts off because the click test counts on its first click turning it on.
        WriteIni("[Station]\nCall=VK0TST\n[Sound]\nAFC=0\n");
        OpenWindow(nullptr, {}, {900, 600});
        bar_ = frame_->varkonaStatusBar();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use bar_
        // without a null check.
        ASSERT_NE(bar_, nullptr);
    }

    const PaneLook& Look(int pane) const { return bar_->look(pane); }
    void Click(int pane) { QTest::mouseClick(bar_->pane(pane), Qt::LeftButton); }
    MainSettings& Settings() { return frame_->logic().Settings(); }
    ModemEngine& Modem() { return frame_->logic().Modem(); }

    // Points into the window held by frame_; it is not owned here.
    CVarkonaStatusBar* bar_ = nullptr;
};

// The PSK modes run on the weak-signal receiver unless the operator chooses the standard one;
// the mode pane names it.
TEST_F(StatusBarTest, PanesFollowTheStateAfterATick) {
    EXPECT_EQ(frame_->statusBar(), bar_);
    EXPECT_EQ(Look(kPaneMode).text, "BPSK weak");
    EXPECT_EQ(Look(kPaneTx).text, "TX");
    EXPECT_EQ(Look(kPaneRx).text, "RX");
    EXPECT_FALSE(Look(kPaneRx).checked);  // receiving: the RX pane is pressed in
    EXPECT_TRUE(Look(kPaneTx).checked);
    EXPECT_EQ(Look(kPaneImd).text, "IMD:");
    EXPECT_EQ(Look(kPaneMessage).text, "");

    // Widths follow the bar's font and the sample texts.
    const QFontMetrics fm(bar_->font());
    // The width while the pane shows plain "RX", kept to measure how far it grows once frequencies
    // are shown.
    const int narrowRx = bar_->pane(kPaneRx)->width();
    // What is left after taking off the text width is padding. Comparing two panes this way holds
    // for any font.
    EXPECT_EQ(bar_->pane(kPaneMode)->width() - fm.horizontalAdvance("BPSK weak"),
              bar_->pane(kPaneAfc)->width() - fm.horizontalAdvance("AFC"));

    frame_->SetChannelFrequency(0, 1000.0, TuneTarget::Both, false);
    Settings().showSoundFq = true;
    CurrentQso& qso = frame_->logbook()->Qso();
    qso.call = "VK0ABC";
    qso.name = "Ann";
    qso.qsoUnsaved = true;
    frame_->TickNow();
    QApplication::processEvents();  // the bar lays the panes out again
    EXPECT_EQ(Look(kPaneRx).text, "RX: 1000.0 Hz");
    EXPECT_EQ(Look(kPaneTx).text, "TX");  // the transmit frequency is not locked
    // The growth is measured with "RX: 8888.8 Hz" although the pane shows 1000.0: the width comes
    // from the sample, so the panes do not shift as the digits change.
    EXPECT_EQ(bar_->pane(kPaneRx)->width() - narrowRx,
              fm.horizontalAdvance("RX: 8888.8 Hz") - fm.horizontalAdvance("RX"));
    // The leading "*" goes with qsoUnsaved, and the name follows the call in brackets.
    EXPECT_EQ(Look(kPaneMessage).text, "* VK0ABC (Ann)");

    // The panes squeeze rather than hold a narrow window wide.
    frame_->resize(420, 600);
    QApplication::processEvents();
    EXPECT_LE(bar_->width(), 420);
    EXPECT_LE(frame_->width(), 420);

    // With the lock on, the TX pane shows its own frequency and a padlock. Before, with the same
    // frequency set, it showed plain "TX".
    frame_->Perform(CommandId::TxLockToggle);
    frame_->TickNow();
    EXPECT_EQ(Look(kPaneTx).text, "TX: 1000.0 Hz");
    EXPECT_EQ(Look(kPaneTx).glyph, PaneGlyph::Padlock);
}

// Covers panes whose left click flips an option, and the IMD pane, whose click holds a reading.
// The checked flag is the reverse of the option: true means raised, thus off.
TEST_F(StatusBarTest, LeftClicksToggleOptions) {
    const bool squelch = Modem().Settings().squelch;
    Click(kPaneSquelch);
    EXPECT_NE(Modem().Settings().squelch, squelch);
    // Here squelch is the value before the click. If it was true, the option is now off and the
    // pane must be raised, so checked equals the old value.
    EXPECT_EQ(Look(kPaneSquelch).checked, squelch);  // raised while off

    ASSERT_FALSE(Modem().Settings().afc);
    Click(kPaneAfc);
    EXPECT_TRUE(Modem().Settings().afc);
    EXPECT_FALSE(Look(kPaneAfc).checked);

    const bool snap = Settings().snap;
    Click(kPaneSnap);
    EXPECT_NE(Settings().snap, snap);

    // A double click is a second click: AFC goes back off.
    QWidget* afc = bar_->pane(kPaneAfc);
    const QPointF at(afc->rect().center());
    // Just the double-click event is sent, with no press or release around it, so the toggle can
    // come from nothing else.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, afc->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(afc, &dbl);
    EXPECT_FALSE(Modem().Settings().afc);

    // The IMD pane holds the reading until the receive command; the
    // signal-to-noise value goes on meanwhile.
    CursorMeasurement m;
    m.inRange = true;
    m.imd = 26.0f;
    m.signalToNoise = 40.0f;
    // The measurement goes straight into the logic, so no signal has to be decoded. An imd of 26
    // is shown as -26 dB.
    frame_->logic().CursorMeasured(m);
    Click(kPaneImd);
    EXPECT_TRUE(bar_->ImdHold());
    EXPECT_TRUE(Look(kPaneImd).checked);
    EXPECT_EQ(Look(kPaneImd).text, "IMD:  -26 dB");
    m.imd = 12.0f;
    m.signalToNoise = 13.0f;
    // While held, the new imd of 12 is dropped and 26 stays, but the signal-to-noise value moves
    // from 40 to 13. After the tick the pane text has gained a "<".
    frame_->logic().CursorMeasured(m);
    frame_->TickNow();
    EXPECT_EQ(frame_->logic().Measure().imd, 26.0f);
    EXPECT_EQ(frame_->logic().Measure().signalToNoise, 13.0f);
    EXPECT_EQ(Look(kPaneImd).text, "IMD: < -26 dB");
    // The receive command both releases the hold and empties the reading.
    frame_->Perform(CommandId::Rx);
    EXPECT_FALSE(bar_->ImdHold());
    EXPECT_EQ(Look(kPaneImd).text, "IMD:");
}

// Starts from QPSK31, which lies outside the BPSK pair, to show that the first click goes to
// BPSK31 and the next to BPSK63.
TEST_F(StatusBarTest, ModePaneCyclesToBpsk31ThenBpsk63) {
    frame_->Perform(CommandId::Qpsk31);
    frame_->TickNow();
    EXPECT_EQ(Look(kPaneMode).text, "QPSK weak");
    Click(kPaneMode);
    EXPECT_EQ(Modem().Mode(), ModemMode::Bpsk31);
    EXPECT_EQ(Look(kPaneMode).text, "BPSK weak");
    Click(kPaneMode);
    EXPECT_EQ(Modem().Mode(), ModemMode::Bpsk63);
    EXPECT_EQ(Look(kPaneMode).text, "BPSK63 weak");
    // The settings keep the mode as a number of their own, so it is checked apart from the
    // engine's mode.
    EXPECT_EQ(Settings().mode, 11);
}

TEST_F(StatusBarTest, RightClickMenuShowsChecksAndPerformsCommands) {
    // Both options are set before the menu is built, so the expected check marks do not depend on
    // the defaults.
    Settings().flashingTx = true;
    Settings().utc = false;
    // Built without a parent, so the test owns the menu and must delete it.
    std::unique_ptr<QMenu> menu(bar_->BuildMenu(nullptr));
    QStringList texts;
    QAction* utc = nullptr;
    for (QAction* a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // An action carries its command id in data(), which finds it without relying on its text
        // or place.
        if (a->data().toInt() == ToInt(CommandId::Utc)) {
            utc = a;
        }
        if (a->data().toInt() == ToInt(CommandId::FlashingTx)) {
            EXPECT_TRUE(a->isChecked());
        }
        if (a->data().toInt() == ToInt(CommandId::TransmitSwap)) {
            EXPECT_FALSE(a->isEnabled());  // single channel
        }
        if (a->data().toInt() == ToInt(CommandId::Squelch)) {
            EXPECT_TRUE(a->isEnabled());  // grayed in the Options menu, usable here
        }
    }
    EXPECT_EQ(texts, QStringList({"S&quelch", "&AFC", "S&nap", "Squelch th&reshold...", "-",
                                  "&Dual channel", "S&wap transmit window", "&Lock TX frequency",
                                  "-", "&UTC", "Flashing 'T&X'", "Show &frequencies"}));
    ASSERT_NE(utc, nullptr);
    EXPECT_FALSE(utc->isChecked());
    // Triggering the action must carry out the command and redraw the time pane at once; no tick
    // follows.
    utc->trigger();
    EXPECT_TRUE(Settings().utc);
    EXPECT_TRUE(QString::fromStdString(Look(kPaneTime).text).endsWith(" z "));

    // A real right click pops the menu up at the pointer.
    int shown = 0;
    // The timer is set before the click because the count is read as soon as the click returns. It
    // fires while the menu is up, counts its actions and closes it.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = static_cast<int>(popup->actions().size());
            popup->close();
        }
    });
    QTest::mouseClick(bar_->pane(kPaneMode), Qt::RightButton);
    // Ten commands and two separators, as in the list above.
    EXPECT_EQ(shown, 12);
}

TEST_F(StatusBarTest, ViewMenuToggles) {
    QStringList view;
    for (QAction* menu : frame_->menuBar()->actions()) {
        if (menu->text() == "&View") {
            for (QAction* a : menu->menu()->actions()) {
                view << a->text();
            }
        }
    }
    // indexOf gives -1 when the entry is missing, and the check below stops the test before that
    // index is used.
    const int at = static_cast<int>(view.indexOf("St&atus Bar"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(view.mid(at, 4),
              QStringList({"St&atus Bar", "&UTC", "Flashing 'T&X'", "Show &frequencies"}));

    // Pairs a command with the setting it flips, through a member pointer, so one loop serves all
    // three.
    struct Toggle {
        CommandId id;
        SettingBool MainSettings::*setting;
    } toggles[] = {{CommandId::Utc, &MainSettings::utc},
                   {CommandId::FlashingTx, &MainSettings::flashingTx},
                   {CommandId::ShowFrequencies, &MainSettings::showSoundFq}};
    for (const Toggle& t : toggles) {
        // Compared with the value before, so the test holds whatever the default is.
        const bool before = Settings().*t.setting;
        frame_->Perform(t.id);
        EXPECT_NE(Settings().*t.setting, before) << ToInt(t.id);
        // Brings the menu's check marks in line with the settings before they are read.
        frame_->UpdateCommandStates();
        EXPECT_EQ(frame_->action(t.id)->isChecked(), Settings().*t.setting) << ToInt(t.id);
    }
    EXPECT_EQ(Look(kPaneRx).sample, Settings().showSoundFq ? "RX: 8888.8 Hz" : "RX");

    // Performed twice, so the bar ends up visible again.
    frame_->Perform(CommandId::StatusBar);
    EXPECT_FALSE(bar_->isVisible());
    frame_->Perform(CommandId::StatusBar);
    EXPECT_TRUE(bar_->isVisible());
}

}  // namespace
}  // namespace varkona
