/*
 * Drives the main window's macros from settings lines to their effects: expanded text in the
 * transmit view, band, report and lock changes, macro files, the edit dialog, the macro bar and
 * the RST box. Each test opens the window through the fixture and then issues commands, key
 * presses or clicks. File choices come from a callback installed on the macro host. Real modal
 * dialogs are answered by a zero-delay timer, which has to be set before the command that opens
 * the dialog, because that command does not return until the dialog closes.
 */
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/CMainFrame.h"
#include "app/ui/WindowMacroHost.h"
#include "logbook/ui/LogbookWindows.h"
#include "macros/ui/CMacroBar.h"
#include "macros/ui/MacroEditDialog.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

class MacrosWindowTest : public test::MainWindowFixture {
protected:
    // Opens the window with these [Text] settings lines; playback opens but is
    // never played out.
    void Open(const std::string& textSection = "") {
        // The settings must be on disk before the window opens, since the expected texts contain
        // this call and name. The argument lands directly under [Text], so each of its lines needs
        // its own line end.
        WriteIni("[Station]\nCall=VK0TST\nName=Ann\n[Text]\n" + textSection);
        OpenWindow(test::HandDevice(true));
        // The callback reads chosen_ when it is called, not when it is installed, so a test can
        // set a new path before each file command.
        frame_->macros().chooseFile = [this](const std::string& title) {
            titles_.push_back(title);
            return chosen_;
        };
    }

    std::string TxText() const { return frame_->kbdView()->toPlainText().toStdString(); }

    // Titles of the file choosers asked for, in order of the calls.
    std::vector<std::string> titles_;
    std::optional<std::string> chosen_;
};

TEST_F(MacrosWindowTest, FunctionKeysPutExpandedTextIntoTheTransmitView) {
    Open("F3Text=CQ <TX>de <MYCALL><SP>\nAltF5Label=Hi\nAltF5Text=hi <MYNAME><CR>\n");
    frame_->activateWindow();
    // Focus starts in the receive view so that the later check on the active pane proves that the
    // macro itself moved it to the transmit view.
    frame_->rxView(0)->setFocus();
    QApplication::processEvents();

    QTest::keyClick(frame_.get(), Qt::Key_F2);  // the default CQ macro keys and ends the over
    EXPECT_EQ(TxText(), "CQ CQ CQ DE VK0TST pse K \u00ae\n");
    EXPECT_EQ(frame_->activePane(), frame_->kbdView());
    EXPECT_EQ(frame_->SoundState(), SoundState::Transmit);
    // Back to receive, so that <TX> in F3 has to start the transmission itself.
    frame_->Perform(CommandId::Rx);

    frame_->kbdView()->ClearBuffer();
    // The Ctrl set is stored under the AltF keys: this runs AltF5Text, and "hi <MYNAME><CR>"
    // arrives as "hi Ann" and a line break.
    frame_->Perform(CtrlMacroCommand(5));
    EXPECT_EQ(TxText(), "hi Ann\n");

    frame_->kbdView()->ClearBuffer();
    frame_->Perform(FMacroCommand(3));
    EXPECT_EQ(frame_->SoundState(), SoundState::Transmit);  // transmitting before the text went in
    EXPECT_EQ(TxText(), "CQ de VK0TST ");

    // While transmitting, T/R inserts the end-of-transmission code instead.
    frame_->Perform(FMacroCommand(9));
    EXPECT_EQ(frame_->SoundState(), SoundState::Transmit);
    EXPECT_EQ(TxText(), "CQ de VK0TST \u00ae");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(MacrosWindowTest, TagsDriveBandAndContact) {
    Open("F5Text=<RST> <RST>\nF6Text=<LOCKTX>\nF7Text=<IMD>\n");
    auto& settings = frame_->logic().Settings();
    frame_->Perform(CtrlMacroCommand(2));  // "<BAND:20m>"
    EXPECT_EQ(settings.bandIndex, 4);
    // The band tag is carried out and leaves no text behind.
    EXPECT_EQ(TxText(), "");

    int asked = 0;
    // Stands in for the modal question and counts the calls: two <RST> tags must share one answer,
    // giving "579 579".
    frame_->macros().askRst = [&asked]() -> std::optional<std::string> {
        ++asked;
        return "579";
    };
    frame_->Perform(FMacroCommand(5));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame_->logbook()->Qso().rstSent, "579");
    EXPECT_EQ(TxText(), "579 579");

    // Without this starting state, the check after the two presses could pass with the tag doing
    // nothing.
    ASSERT_FALSE(frame_->TxLocked());
    frame_->Perform(FMacroCommand(6));
    frame_->Perform(FMacroCommand(6));  // locks only when unlocked
    EXPECT_TRUE(frame_->TxLocked());

    frame_->kbdView()->ClearBuffer();
    frame_->Perform(FMacroCommand(7));
    EXPECT_EQ(TxText(), "IMD was not measured");
}

TEST_F(MacrosWindowTest, SendFileAndMacroFiles) {
    Open("F1Label=Mine\nF1Text=two<CR><LF>lines<SP>\n");
    // The commands sit in the File and Configure menus.
    auto inMenu = [this](const QString& title, CommandId id) {
        for (QAction* m : frame_->menuBar()->actions()) {
            // The title has to include the ampersand, because QAction::text() keeps the mnemonic
            // mark. The first menu with that title decides the result.
            if (m->text() == title && m->menu() != nullptr) {
                return m->menu()->actions().contains(frame_->action(id));
            }
        }
        return false;
    };
    EXPECT_TRUE(inMenu("&File", CommandId::SendFile));
    EXPECT_TRUE(inMenu("Config&ure", CommandId::LoadMacros));
    EXPECT_TRUE(inMenu("Config&ure", CommandId::SaveMacros));

    const auto text = dir_ / "brag.txt";
    // Binary mode keeps the CR LF as written on every platform. The temporary stream closes at the
    // end of the statement, so the file is complete before the command reads it.
    std::ofstream(text, std::ios::binary) << "rig: home made\r\nant: dipole";
    chosen_ = text.string();
    frame_->Perform(CommandId::SendFile);
    EXPECT_EQ(TxText(), "rig: home made\nant: dipole");
    EXPECT_EQ(titles_.back(), "Send File");

    const auto mac = dir_ / "set.mac";
    chosen_ = mac.string();
    frame_->Perform(CommandId::SaveMacros);
    // A copy, not a reference, because the live set is overwritten below and then compared with
    // this one.
    const MacroSet saved = frame_->macros().Set();
    EXPECT_EQ(saved.Text(false, 1), "two\r\nlines ");
    // Replaces the customised F1, so the comparison after loading holds only if the file brings it
    // back.
    frame_->macros().Set() = MacroSet::Defaults();
    frame_->Perform(CommandId::LoadMacros);
    EXPECT_EQ(frame_->macros().Set(), saved);
    EXPECT_EQ(titles_, (std::vector<std::string>{"Send File", "Save macros", "Load macros"}));
    EXPECT_TRUE(messages_.empty());

    // Loading does not touch the settings.
    std::stringstream ini;
    ini << std::ifstream(ini_).rdbuf();
    // The settings written by the test name F1 alone, so an F2Label here would mean that loading
    // had stored the whole set.
    EXPECT_EQ(ini.str().find("F2Label"), std::string::npos);

    chosen_ = (dir_ / "none.mac").string();
    frame_->Perform(CommandId::LoadMacros);
    std::ofstream(dir_ / "short.mac") << "a\nb\n";
    chosen_ = (dir_ / "short.mac").string();
    frame_->Perform(CommandId::LoadMacros);
    // The folder "no" does not exist, so the file cannot be created.
    chosen_ = (dir_ / "no" / "x.mac").string();
    frame_->Perform(CommandId::SaveMacros);
    EXPECT_EQ(messages_,
              (std::vector<std::string>{"Cannot open " + (dir_ / "none.mac").string(),
                                        "Error reading " + (dir_ / "short.mac").string(),
                                        "Cannot create " + (dir_ / "no" / "x.mac").string()}));
    // A file that ends too early still leaves its first line in place as the F1 label, although an
    // error is reported.
    EXPECT_EQ(frame_->macros().Set().Label(false, 1), "a");
}

// Runs `fn` on the modal dialog that the next command opens.
void WithEditDialog(std::function<void(MacroEditDialog&)> fn) {
    // The timer fires once the dialog's own event loop runs. The function is captured by copy
    // because this helper has returned by then, and it must accept or reject the dialog, or the
    // opening command never returns.
    QTimer::singleShot(0, [fn] {
        auto* d = qobject_cast<MacroEditDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        fn(*d);
    });
}

TEST_F(MacrosWindowTest, EditorInsertsTagsAndStoresTheMacro) {
    Open("F7Label=\nF7Text=\nF8Label=CQ\nF8Text=\n");
    CMacroBar* bar = frame_->findChild<CMacroBar*>();
    ASSERT_NE(bar, nullptr);

    // A right click on the seventh button edits F7: insert "<RX>" into the empty macro.
    QString prompt;
    WithEditDialog([&prompt](MacroEditDialog& d) {
        prompt = d.prompt();
        // Every tag's description shows in full.
        QListWidget* tags = d.tagList();
        for (int row = 0; row < tags->count(); ++row) {
            EXPECT_LE(tags->visualItemRect(tags->item(row)).left() +
                          tags->fontMetrics().horizontalAdvance(tags->item(row)->text()),
                      tags->viewport()->width())
                << tags->item(row)->text().toStdString();
        }
        d.tagList()->setCurrentRow(11);  // "<RX> - end transmission"
        d.InsertSelectedTag();
        d.accept();
    });
    emit bar->button(7)->customContextMenuRequested(QPoint(2, 2));
    EXPECT_EQ(prompt, "Label for F7:");
    // The label was empty, so the inserted tag's name fills it.
    EXPECT_EQ(frame_->macros().Set().Label(false, 7), "RX");
    EXPECT_EQ(frame_->macros().Set().Text(false, 7), "<RX>");
    EXPECT_EQ(bar->button(7)->text(), "F7 RX");
    // The menu texts are read after this refresh; the bar button above already shows the new label
    // without it.
    frame_->UpdateCommandStates();
    EXPECT_EQ(frame_->action(EditFMacroCommand(7))->text(), "F&7\tRX");
    EXPECT_EQ(frame_->action(EditFMacroCommand(10))->text(), "F10\tMark");

    // A separator inserts nothing; a label stays; a typed <CR> becomes a CR.
    WithEditDialog([](MacroEditDialog& d) {
        d.tagList()->setCurrentRow(9);
        d.InsertSelectedTag();
        EXPECT_EQ(d.Text(), "");
        d.tagList()->setCurrentRow(0);
        d.InsertSelectedTag();
        d.textEdit()->insertPlainText("<CR>line two\nend ");
        d.accept();
    });
    frame_->Perform(EditFMacroCommand(8));
    EXPECT_EQ(frame_->macros().Set().Label(false, 8), "CQ");
    // The typed <CR> becomes a lone CR and the editor's line break becomes CR LF, while <MYCALL>
    // stays a tag to be expanded when the macro runs.
    EXPECT_EQ(frame_->macros().Set().Text(false, 8), "<MYCALL>\rline two\r\nend ");
    // Opened again and accepted as it stands, the lone CR stays a CR.
    WithEditDialog([](MacroEditDialog& d) {
        EXPECT_EQ(d.Text(), "<MYCALL><CR>line two\nend ");
        d.accept();
    });
    frame_->Perform(EditFMacroCommand(8));
    EXPECT_EQ(frame_->macros().Set().Text(false, 8), "<MYCALL>\rline two\r\nend ");

    // Cancel changes nothing.
    WithEditDialog([](MacroEditDialog& d) {
        d.labelEdit()->setText("gone");
        d.reject();
    });
    frame_->Perform(EditCtrlMacroCommand(12));
    EXPECT_EQ(frame_->macros().Set().Label(true, 12), "");

    std::stringstream ini;
    ini << std::ifstream(ini_).rdbuf();
    EXPECT_NE(ini.str().find("F7Label=RX"), std::string::npos);
    EXPECT_NE(ini.str().find("F7Text=<RX>"), std::string::npos);
    // A stored macro takes one line: CR and LF are written as tags, and the blank at the end as
    // <SP>, while the blank inside "line two" stays plain.
    EXPECT_NE(ini.str().find("F8Text=<MYCALL><CR>line two<CR><LF>end<SP>"), std::string::npos);
    EXPECT_EQ(ini.str().find("AltF12Label"), std::string::npos);
}

TEST_F(MacrosWindowTest, MacroBarRunsTheSetChosenByTheToggle) {
    Open();
    CMacroBar* bar = frame_->findChild<CMacroBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->button(2)->text(), "F2 CQ");
    EXPECT_EQ(bar->button(11)->text(), "F11 <<");
    EXPECT_EQ(bar->button(2)->toolTip(), "User macro (F2). Right-click to edit.");

    bar->ctrlToggle()->click();
    EXPECT_TRUE(bar->CtrlMode());
    EXPECT_EQ(bar->button(2)->text(), "^F2 20m");
    EXPECT_EQ(bar->button(2)->toolTip(), "User macro (Ctrl-F2). Right-click to edit.");
    bar->button(2)->click();
    EXPECT_EQ(frame_->logic().Settings().bandIndex, 4);

    // Holding Ctrl with the toggle on shows the F set.
    QTest::keyPress(frame_.get(), Qt::Key_Control);
    EXPECT_FALSE(bar->CtrlMode());
    EXPECT_EQ(bar->button(2)->text(), "F2 CQ");
    QTest::keyRelease(frame_.get(), Qt::Key_Control);
    EXPECT_TRUE(bar->CtrlMode());

    bar->ctrlToggle()->click();
    bar->button(2)->click();
    EXPECT_EQ(TxText(), "CQ CQ CQ DE VK0TST pse K \u00ae\n");

    // "&Control Bar" in the View menu shows and hides the bar.
    QAction* toggle = frame_->action(CommandId::ControlBar);
    ASSERT_NE(toggle, nullptr);
    frame_->UpdateCommandStates();
    EXPECT_TRUE(toggle->isChecked());
    frame_->Perform(CommandId::ControlBar);
    EXPECT_FALSE(bar->isVisible());
    frame_->UpdateCommandStates();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(MacrosWindowTest, RstBoxAsksOnceAndKeepsItsPlace) {
    Open("F5Text=<RST>/<RST>\n");
    QString title, prompt, selected;
    // The real question box is used here. The timer answers one box, so a second question for the
    // second tag would block the test.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        prompt = box->labelText();
        QApplication::processEvents();
        selected = box->findChild<QLineEdit*>()->selectedText();
        box->setTextValue("559");
        box->accept();
    });
    frame_->Perform(FMacroCommand(5));
    EXPECT_EQ(title, "Report to send");
    EXPECT_EQ(prompt, "RST to send");
    EXPECT_EQ(selected, "599");
    EXPECT_EQ(TxText(), "559/559");
    EXPECT_EQ(frame_->logbook()->Qso().rstSent, "559");
    // Checks that a position was stored, not its value, which depends on where the box was placed.
    EXPECT_TRUE(frame_->logic().Store().ReadRaw("Input Box", "Left").has_value());
}

}  // namespace
}  // namespace varkona
