/*
 * Drives the main window and the personal data dialog, and checks that station details, colours
 * and fonts reach the views, the modem, the link server and the settings file. The fixture gives
 * the window a callback in place of a user: a dialog goes to answer_, which fills it in and
 * returns true for OK or false for Cancel. A test therefore sets answer_ before the step that
 * raises the dialog. Close() followed by Open() acts as a restart on the same settings file.
 */
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/ui/CMainFrame.h"
#include "app/ui/PersonalDataDialog.h"
#include "modem/ModemEngine.h"
#include "rig/LinkClient.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "support/TempDir.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

// Text colour of the character at pos. A cursor reports the format of the character before it,
// hence the extra step: for pos 0 the cursor stands at 1 and describes the first character.
QColor At(QTextEdit* v, int pos) {
    QTextCursor c(v->document());
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
}

QColor Base(QWidget* w) {
    return w->palette().color(QPalette::Base);
}

// Red, green, blue and friends as the settings file holds them.
constexpr int kRed = 0x0000FF;
constexpr int kGreen = 0x00FF00;
constexpr int kBlue = 0xFF0000;
// Red is in the low byte and blue in the high one, the reverse of the usual RGB notation: 0x80FFFF
// is red 255, green 255, blue 128. The tests compare it with QColor(255, 255, 128).
constexpr int kYellowish = 0x80FFFF;
constexpr int kGrey = 0x808080;
constexpr int kPink = 0xFF80FF;

class AppearanceTest : public test::MainWindowFixture {
protected:
    // Opens the window, writing `ini` as the settings file unless there is one.
    void Open(const std::string& ini = "[Station]\nCall=VK0TST\n") {
        // An existing file wins and the argument is then ignored. This lets a second Open() in the
        // same test see what the first window saved, even though the default text names another
        // call sign.
        if (!std::filesystem::exists(ini_)) {
            WriteIni(ini);
        }
        // Playback opens (into nowhere): the tests transmit.
        OpenWindow(test::HandDevice(true), [this](QDialog& d) {
            // Counted before it is answered, so cancelled dialogs count too. answer_ is looked up
            // anew for each dialog, which lets a test change the reply while the window is open;
            // with none set, the dialog is cancelled.
            ++dialogs_;
            return answer_ ? answer_(d) : false;
        });
    }
    void Close() { CloseWindow(); }
    std::string Ini() const { return test::ReadFile(ini_); }

    // Asks the link server for an item while the window's loop serves it.
    std::string LinkItem(const std::string& topic, const std::string& item) {
        std::atomic<bool> done{false};
        std::string value;
        // The request needs a thread of its own: made from here, it would block the very loop that
        // has to answer it. If the connection fails, done is still set and the result is an empty
        // string.
        std::thread client([&] {
            LinkClient c;
            if (c.ConnectUnix((tmp_ / "link.sock").string())) {
                c.Request(topic, item, value);
            }
            done = true;
        });
        // Waiting this way keeps Qt events running, so the window can serve the client.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
        // The join also makes it sound to read value, which the client thread wrote without a
        // lock.
        client.join();
        return value;
    }

    int dialogs_ = 0;
    std::function<bool(QDialog&)> answer_;
};

TEST(PersonalDataDialog, CwIdFollowsTheCallAndTheCheckBoxEnablesIt) {
    PersonalData in;
    in.call = "";
    in.cwId = "de OLD sk";
    in.useCwId = false;
    in.fastCwId = 1;
    PersonalDataDialog d(in);
    EXPECT_EQ(d.windowTitle(), "Personal data");
    auto* fast = d.findChild<QRadioButton*>("Fast");
    auto* slow = d.findChild<QRadioButton*>("Slow");
    ASSERT_TRUE(fast && slow);
    EXPECT_EQ(fast->text(), "&Fast");
    EXPECT_EQ(slow->text(), "&Slow");
    EXPECT_EQ(d.UseCwIdBox()->text(), "Use CW&ID");
    QLabel* cwLabel = nullptr;
    // The label is found through its buddy link, which is also what makes its Alt+D shortcut lead
    // to the edit field.
    for (QLabel* l : d.findChildren<QLabel*>()) {
        if (l->buddy() == d.CwIdEdit()) {
            cwLabel = l;
        }
    }
    ASSERT_NE(cwLabel, nullptr);
    EXPECT_EQ(cwLabel->text(), "CWI&D");

    // Unchecked: the CW identification and its speed are disabled but kept.
    for (QWidget* w : {static_cast<QWidget*>(d.CwIdEdit()), static_cast<QWidget*>(cwLabel),
                       static_cast<QWidget*>(fast), static_cast<QWidget*>(slow)}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    // Disabled fields still count in the result: the old CW identification and the speed come back
    // as they went in, although the call is empty and nothing rebuilt the text.
    EXPECT_EQ(d.Result(), in);

    QTest::keyClicks(d.CallEdit(), "N0CALL");
    EXPECT_EQ(d.CwIdEdit()->text(), "de N0CALL sk");
    // Each edit rebuilds the whole identification from the call, deletions included: N0CALL
    // becomes N0CAL here, and the next keys make it N0CALl/p.
    QTest::keyClick(d.CallEdit(), Qt::Key_Backspace);
    EXPECT_EQ(d.CwIdEdit()->text(), "de N0CAL sk");
    QTest::keyClicks(d.CallEdit(), "l/p");  // as typed, not upper-cased
    EXPECT_EQ(d.CwIdEdit()->text(), "de N0CALl/p sk");

    d.UseCwIdBox()->click();
    EXPECT_TRUE(d.CwIdEdit()->isEnabled());
    EXPECT_TRUE(cwLabel->isEnabled());
    EXPECT_TRUE(fast->isEnabled());
    fast->click();
    const PersonalData out = d.Result();
    EXPECT_EQ(out.call, "N0CALl/p");
    EXPECT_EQ(out.cwId, "de N0CALl/p sk");
    EXPECT_TRUE(out.useCwId);
    // The number is a choice and not a flag: Fast is stored as 0. The dialog was opened with 1,
    // and the click on Fast changed it.
    EXPECT_EQ(out.fastCwId, 0);
    d.UseCwIdBox()->click();
    EXPECT_FALSE(slow->isEnabled());

    // Opening with a hand-made CW identification keeps it until the call is edited.
    in.call = "G4XYZ";
    // Differs on purpose from what the dialog would build itself, "de G4XYZ sk", so a rebuild
    // while the fields are being filled would show.
    in.cwId = "de G4XYZ/m pse qsl sk";
    PersonalDataDialog kept(in);
    EXPECT_EQ(kept.CwIdEdit()->text(), "de G4XYZ/m pse qsl sk");
}

TEST_F(AppearanceTest, FirstTickAsksForTheCallAndOkStoresIt) {
    // Set before Open() because the dialog already comes up while the window is being opened. The
    // cast to a reference throws if some other dialog appears, so a wrong one cannot pass
    // unnoticed.
    answer_ = [](QDialog& d) {
        auto& p = dynamic_cast<PersonalDataDialog&>(d);
        QTest::keyClicks(p.CallEdit(), "N0CALL");
        p.findChild<QLineEdit*>("Name")->setText("Ann");
        p.findChild<QLineEdit*>("Qth")->setText("Lyon");
        p.UseCwIdBox()->setChecked(true);
        // Asked without being chosen from the menu: the box says why.
        EXPECT_FALSE(p.ReasonLabel()->isHidden());
        EXPECT_TRUE(p.ReasonLabel()->text().contains("call sign"));
        return true;
    };
    // A start after the first-start assistant was finished or cancelled.
    Open("[Misc]\nFirstStartDone=1\n");
    EXPECT_EQ(dialogs_, 1);
    MainSettings& s = frame_->logic().Settings();
    EXPECT_EQ(s.call.Get(), "N0CALL");
    EXPECT_EQ(s.name.Get(), "Ann");
    EXPECT_EQ(s.qth.Get(), "Lyon");
    // The callback never touched this field. It follows from the typed call sign.
    EXPECT_EQ(s.cwId.Get(), "de N0CALL sk");
    EXPECT_TRUE(s.useCwId);
    EXPECT_EQ(s.fastCwId, 1);
    // The modem keeps settings of its own, so storing the new values in the main settings is not
    // enough; they have to be passed on as well.
    EXPECT_EQ(frame_->logic().Modem().Settings().cwId, "de N0CALL sk");
    EXPECT_TRUE(frame_->logic().Modem().Settings().useCwId);
    // Programs on the link see the new station at once.
    EXPECT_EQ(LinkItem("Info", "MyCall"), "N0CALL");
    EXPECT_EQ(LinkItem("Info", "MyQth"), "Lyon");

    // With a call sign, the next start does not ask.
    Close();
    // The count runs on across restarts, so it is cleared to see only what the second start asks.
    // answer_ is still set, but it should not be called.
    dialogs_ = 0;
    Open();
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(frame_->logic().Settings().call.Get(), "N0CALL");
}

TEST_F(AppearanceTest, CancelKeepsEverythingAndTransmitAsksAgain) {
    answer_ = [](QDialog& d) {
        auto& p = dynamic_cast<PersonalDataDialog&>(d);
        QTest::keyClicks(p.CallEdit(), "N0CALL");
        return false;
    };
    Open("[Station]\nName=Bob\nCWID=de nobody sk\n[Misc]\nFirstStartDone=1\n");
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(frame_->logic().Settings().call.Get(), "");
    // Typing the call changed the identification inside the dialog to "de N0CALL sk". Cancel drops
    // that along with the call, and the text from the file remains.
    EXPECT_EQ(frame_->logic().Settings().cwId.Get(), "de nobody sk");
    EXPECT_EQ(frame_->logic().Settings().name.Get(), "Bob");

    frame_->Perform(CommandId::Tx);
    // Lets anything the command has queued run before the state and the counts are checked.
    QApplication::processEvents();
    EXPECT_EQ(frame_->SoundState(), SoundState::Receive);
    EXPECT_EQ(messages_, std::vector<std::string>{"Your callsign is not set!"});
    // A running total: one dialog at the start, one more for this refused transmission, then one
    // each for the tune command and the menu item below.
    EXPECT_EQ(dialogs_, 2);

    // Tuning is refused the same way, without its "tune your transmitter" box.
    frame_->Perform(CommandId::Tune);
    QApplication::processEvents();
    EXPECT_EQ(frame_->SoundState(), SoundState::Receive);
    EXPECT_FALSE(frame_->logic().Modem().GetTransmitter().Tune());
    // The same refusal a second time and nothing else; a box about tuning would make it three.
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_EQ(dialogs_, 3);

    // The menu item opens it too.
    frame_->Perform(CommandId::PersonalData);
    EXPECT_EQ(dialogs_, 4);
}

TEST_F(AppearanceTest, ConfigureMenuOffersTheCommands) {
    Open();
    QMenu* configure = nullptr;
    for (QAction* a : frame_->menuBar()->actions()) {
        if (a->text() == "Config&ure") {
            configure = a->menu();
        }
    }
    ASSERT_NE(configure, nullptr);
    // Compares the action objects themselves, so the menu entry has to be the very action that the
    // command uses, and it has to come first.
    EXPECT_EQ(configure->actions().front(), frame_->action(CommandId::PersonalData));
    EXPECT_EQ(frame_->action(CommandId::PersonalData)->text(), "Personal &Data...");
    EXPECT_EQ(frame_->action(CommandId::Font)->text(), "&Font...");
    QMenu* colours = nullptr;
    for (QAction* a : configure->actions()) {
        if (a->text() == "&Colors") {
            colours = a->menu();
        }
    }
    ASSERT_NE(colours, nullptr);
    QStringList texts;
    for (QAction* a : colours->actions()) {
        texts << a->text();
    }
    // The texts were gathered in menu order, so this fixes the order of the entries as well as
    // their wording.
    EXPECT_EQ(texts,
              QStringList({"Channel A font...", "Channel B font...",
                           "Active RX window background...", "Passive RX window background...",
                           "TX font...", "TX background...", "", "&Waterfall..."}));
}

TEST_F(AppearanceTest, SentTextTakesTheTransmitColourReceivedTextKeepsItsOwn) {
    // The colours go into the file as decimal numbers: kRed is written as 255 and kBlue as
    // 16711680.
    Open("[Station]\nCall=VK0TST\n[Font]\nRxFontColorT=" + std::to_string(kRed) +
         "\nRxFontColorB=" + std::to_string(kBlue) + "\nTxFontColor=" + std::to_string(kGreen) +
         "\n");
    CRxView* a = frame_->rxView(0);
    CRxView* b = frame_->rxView(1);
    frame_->kbdView()->setFocus();
    a->AppendText("rx ");
    EXPECT_EQ(a->receiveColour(), kRed);
    EXPECT_EQ(b->receiveColour(), kBlue);

    frame_->Perform(CommandId::Tx);
    ASSERT_EQ(frame_->SoundState(), SoundState::Transmit);
    // Text decoded before the switch still arrives in the channel's colour;
    // the echo of what is sent comes in the transmit colour.
    EXPECT_EQ(a->receiveColour(), kRed);
    EXPECT_EQ(b->receiveColour(), kBlue);
    a->AppendText("late ");
    // Added in the same transmit state as the line before. Only the origin differs, so the colour
    // must depend on where the text came from and not on whether the program is sending.
    a->AppendText("tx ", RxOrigin::Sent);
    frame_->Perform(CommandId::Rx);
    ASSERT_EQ(frame_->SoundState(), SoundState::Receive);
    EXPECT_EQ(a->receiveColour(), kRed);
    a->AppendText("rx");
    const QString text = a->toPlainText();
    // The pieces read "rx late tx rx" in sequence. Searching from the front finds the text
    // received before sending, and lastIndexOf below finds the one received after it.
    EXPECT_EQ(At(a, text.indexOf("rx ")), QColor(255, 0, 0));
    EXPECT_EQ(At(a, text.indexOf("late")), QColor(255, 0, 0));
    EXPECT_EQ(At(a, text.indexOf("tx")), QColor(0, 255, 0));  // shown text keeps its colour
    EXPECT_EQ(At(a, text.lastIndexOf("rx")), QColor(255, 0, 0));

    // Transmitting on B: neither view's own colour changes.
    frame_->Perform(CommandId::DualChannel);
    frame_->Perform(CommandId::TransmitB);
    frame_->Perform(CommandId::Tx);
    EXPECT_EQ(a->receiveColour(), kRed);
    EXPECT_EQ(b->receiveColour(), kBlue);
    frame_->Perform(CommandId::Rx);
    EXPECT_EQ(b->receiveColour(), kBlue);
}

TEST_F(AppearanceTest, ActiveBackgroundFollowsTheTransmitSwap) {
    Open("[Station]\nCall=VK0TST\n[Font]\nRxBgColor=" + std::to_string(kYellowish) +
         "\nRx2BgColor=" + std::to_string(kGrey) + "\nTxBgColor=" + std::to_string(kPink) +
         "\nRxFontColorT=" + std::to_string(kRed) + "\nRxFontColorB=" + std::to_string(kBlue) +
         "\nTxFontColor=" + std::to_string(kGreen) + "\n");
    CRxView* a = frame_->rxView(0);
    CRxView* b = frame_->rxView(1);
    const QColor yellowish(255, 255, 128), grey(128, 128, 128), pink(255, 128, 255);
    EXPECT_EQ(Base(a), yellowish);
    EXPECT_EQ(Base(b), grey);
    EXPECT_EQ(Base(frame_->kbdView()), pink);

    frame_->Perform(CommandId::DualChannel);
    frame_->Perform(CommandId::TransmitB);
    // The active colour belongs to the channel that transmits, not to a fixed view. With B
    // transmitting, B takes RxBgColor and A takes Rx2BgColor, while the transmit view is
    // unaffected.
    EXPECT_EQ(Base(a), grey);
    EXPECT_EQ(Base(b), yellowish);
    EXPECT_EQ(Base(frame_->kbdView()), pink);

    // Going back to one channel: A transmits again and all shown text is recoloured.
    frame_->kbdView()->setFocus();
    // Green is not channel A's configured colour, so text added now stands out. It must turn red
    // once the single channel command recolours what is shown, unlike the plain switch between
    // sending and receiving, which leaves old text alone.
    a->SetReceiveColour(kGreen);
    a->AppendText("odd");
    frame_->Perform(CommandId::SingleChannelCommand);
    EXPECT_FALSE(frame_->TransmitSwapped());
    EXPECT_EQ(Base(a), yellowish);
    EXPECT_EQ(Base(b), grey);
    EXPECT_EQ(At(a, a->toPlainText().indexOf("odd")), QColor(255, 0, 0));
}

TEST_F(AppearanceTest, ColourCommandsStoreAndApplyTheChoice) {
    Open();
    QColor pick(10, 20, 30);
    // Captures pick by reference, so each later assignment to it changes what the next colour
    // dialog returns. It points at locals of this test and must not be called after the test body
    // ends.
    answer_ = [&](QDialog& d) {
        auto& c = dynamic_cast<QColorDialog&>(d);
        c.setCurrentColor(pick);
        return true;
    };
    CKbdBufferView* kbd = frame_->kbdView();
    kbd->setFocus();
    QTest::keyClicks(kbd, "typed");
    frame_->rxView(0)->AppendText("shown");

    frame_->Perform(CommandId::ChannelAFont);
    MainSettings& s = frame_->logic().Settings();
    // Red counts once, green 256 times and blue 65536 times: 10 + 5120 + 1966080 = 1971210.
    EXPECT_EQ(s.rxFontColorT, 10 + 256 * 20 + 65536 * 30);
    EXPECT_EQ(frame_->rxView(0)->receiveColour(), s.rxFontColorT);
    EXPECT_NE(At(frame_->rxView(0), 0), pick);  // shown text keeps its colour

    pick = QColor(200, 0, 100);
    frame_->Perform(CommandId::TxFont);
    EXPECT_EQ(s.txFontColor, 200 + 65536 * 100);
    EXPECT_EQ(At(kbd, 0), pick);  // the transmit view's text all takes it

    pick = QColor(1, 2, 3);
    frame_->Perform(CommandId::TxBackground);
    EXPECT_EQ(Base(kbd), pick);
    frame_->Perform(CommandId::PassiveRxBackground);
    EXPECT_EQ(Base(frame_->rxView(1)), pick);

    answer_ = [](QDialog&) { return false; };  // Cancel keeps the colour
    // The passive view took pick just before, so the active view must still differ from it: the
    // cancelled dialog may not store or apply anything.
    frame_->Perform(CommandId::ActiveRxBackground);
    EXPECT_NE(Base(frame_->rxView(0)), pick);
    EXPECT_EQ(s.txFontColor, 200 + 65536 * 100);

    Close();
    // The colour (200, 0, 100) chosen for the transmit font: 200 + 65536 * 100 = 6553800. The
    // later background choices and the cancelled dialog must not have altered it.
    EXPECT_NE(Ini().find("TxFontColor=6553800"), std::string::npos);
}

TEST_F(AppearanceTest, ChosenFontIsStoredAtOnceAndBackAfterARestart) {
    Open();
    // No font configured: the views show the fixed-pitch default and the
    // settings file holds no face name.
    EXPECT_EQ(frame_->rxView(0)->font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // A family the font list offers in bold italic.
    QString family;
    // Keeps the first family that fits; once one is found, the remaining rounds change nothing.
    // The style has to exist because the checks below expect the views to show real bold and
    // italic.
    for (const QString& f : QFontDatabase::families()) {
        const QStringList styles = QFontDatabase::styles(f);
        if (family.isEmpty() &&
            (styles.contains("Bold Italic") || styles.contains("Bold Oblique"))) {
            family = f;
        }
    }
    if (family.isEmpty()) {
        GTEST_SKIP() << "no font with a bold italic style is installed";
    }
    QFont chosen(family, 15, QFont::Bold, true);
    // QFontInfo gives the family actually used on screen, which can differ from the one requested.
    // That is what the dialog is expected to offer.
    const QString before = QFontInfo(frame_->rxView(0)->font()).family();
    QFont offered;
    answer_ = [&](QDialog& d) {
        auto& f = dynamic_cast<QFontDialog&>(d);
        // Read before the new font is set, so it records what the command handed to the dialog and
        // not the test's own choice.
        offered = f.currentFont();
        f.setCurrentFont(chosen);
        return true;
    };
    frame_->Perform(CommandId::Font);
    EXPECT_EQ(offered.family(), before);
    const QFont shown = frame_->rxView(1)->font();
    EXPECT_TRUE(shown.italic());
    EXPECT_EQ(shown.weight(), QFont::Bold);
    EXPECT_EQ(frame_->kbdView()->font().family(), shown.family());

    // Written at once, before any shutdown.
    const std::string ini = Ini();
    EXPECT_NE(ini.find("FaceName=" + shown.family().toStdString()), std::string::npos);
    // 15 * 96 / 72 gives 20 pixels, written with a minus sign.
    EXPECT_NE(ini.find("Height=-20"), std::string::npos);  // 15 pt at 96 dpi
    EXPECT_NE(ini.find("Weight=700"), std::string::npos);
    EXPECT_NE(ini.find("Italic=1"), std::string::npos);
    EXPECT_NE(ini.find("Underline=0"), std::string::npos);

    Close();
    Open();
    for (QWidget* v :
         {static_cast<QWidget*>(frame_->rxView(0)), static_cast<QWidget*>(frame_->rxView(1)),
          static_cast<QWidget*>(frame_->kbdView())}) {
        EXPECT_EQ(v->font().family(), shown.family());
        // The way back is 20 * 72 / 96 = 15. The exact comparison works because 15 pt falls on a
        // whole number of pixels; 11 pt would be about 14.67 and could not be stored exactly as an
        // integer height.
        EXPECT_DOUBLE_EQ(v->font().pointSizeF(), 15.0);
        EXPECT_TRUE(v->font().italic());
        EXPECT_EQ(v->font().weight(), QFont::Bold);
    }
    answer_ = [&](QDialog& d) {
        offered = dynamic_cast<QFontDialog&>(d).currentFont();
        return false;
    };
    frame_->Perform(CommandId::Font);
    // offered still held the font from before the first choice, so this shows that the dialog now
    // starts from the font restored after the restart.
    EXPECT_EQ(offered.family(), shown.family());
    EXPECT_EQ(frame_->rxView(0)->font().family(), shown.family());  // Cancel keeps it
}

}  // namespace
}  // namespace varkona
