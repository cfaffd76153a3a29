// The window and other programs: "Other programs..." keeps what the operator
// sets and refuses what cannot work, and a WSJT-X server on a loopback port
// of the test's own colours calls in the band activity panel and, once the
// operator allows it, types into the transmit pane.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QIODevice>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/OtherProgramsDialog.h"
#include "audio/SoundEngine.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "support/BandRecording.h"
#include "support/FakeSoundDevice.h"
#include "support/FrameHarness.h"
#include "support/MainWindowHarness.h"
#include "support/WsjtxTestServer.h"
#include "textwin/ui/CKbdBufferView.h"

namespace varkona {
namespace {

class OtherProgramsWindowTest : public test::MainWindowFixture {
protected:
    QAction* DialogAction() const {
        for (QAction* a : frame_->findChildren<QAction*>()) {
            if (a->text() == "&Other programs...") {
                return a;
            }
        }
        return nullptr;
    }
    // Runs the dialog through its menu item; `work` acts on it while it is open.
    void WithDialog(const std::function<void(OtherProgramsDialog&)>& work) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<OtherProgramsDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            ran = true;
            work(*dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        QAction* action = DialogAction();
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_TRUE(ran);
    }
    // Presses OK; the warning it brings up, if any, is closed and returned.
    static std::string PressOk(OtherProgramsDialog& dialog) {
        std::string warned;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                warned = box->text().toStdString();
                box->done(QMessageBox::Ok);
            }
        });
        dialog.accept();
        return warned;
    }
};

// Each bad entry is refused with a line saying what is wrong and the dialog
// stays open; good values are written to the settings, take effect at once
// (the server hears the heartbeat) and are what the dialog shows next time.
TEST_F(OtherProgramsWindowTest, TheDialogKeepsItsValuesAndRefusesWhatCannotWork) {
    test::WsjtxServer server;
    OpenWindow();
    const std::string target = "127.0.0.1:" + std::to_string(server.Port());
    WithDialog([&](OtherProgramsDialog& dialog) {
        EXPECT_FALSE(dialog.WsjtxBox()->isChecked());
        EXPECT_FALSE(dialog.TransmitBox()->isChecked());  // off until allowed
        QLineEdit* multicast = dialog.MulticastGroup();
        QLineEdit* acceptFrom = dialog.AcceptFrom();
        const struct {
            QLineEdit* edit;
            const char* text;
            const char* warning;
        } bad[] = {
            {dialog.WsjtxTarget(), "127.0.0.1:70000",
             "WSJT-X UDP messages address: the port must be 1 to 65535, not '70000'"},
            {dialog.WsjtxTarget(), "", "WSJT-X UDP messages address: no address given (HOST:PORT)"},
            {multicast, "10.0.0.1", "'10.0.0.1' is no multicast group"},
            {acceptFrom, "my laptop",
             "commands can only be accepted from an IP address such as 127.0.0.1, not 'my "
             "laptop'"},
        };
        dialog.WsjtxBox()->setChecked(true);
        for (const auto& b : bad) {
            SCOPED_TRACE(b.text);
            const QString before = b.edit->text();
            b.edit->setText(b.text);
            EXPECT_EQ(PressOk(dialog).rfind(b.warning, 0), 0u);
            EXPECT_TRUE(dialog.isVisible());
            b.edit->setText(before);
        }
        dialog.WsjtxTarget()->setText(QString::fromStdString(target));
        multicast->setText("239.255.0.1");
        dialog.TransmitBox()->setChecked(true);
        EXPECT_EQ(PressOk(dialog), "");
        EXPECT_FALSE(dialog.isVisible());
    });
    const std::string ini = test::ReadFile(ini_);
    for (const std::string& line :
         {std::string("WsjtxEnabled=1"), "WsjtxTarget=" + target,
          std::string("MulticastGroup=239.255.0.1"), std::string("AllowTransmit=1")}) {
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
    }
    EXPECT_TRUE(server.NextOf<WsjtxHeartbeat>());

    WithDialog([&](OtherProgramsDialog& dialog) {
        EXPECT_TRUE(dialog.WsjtxBox()->isChecked());
        EXPECT_TRUE(dialog.TransmitBox()->isChecked());
        EXPECT_EQ(dialog.WsjtxTarget()->text().toStdString(), target);
        EXPECT_EQ(dialog.MulticastGroup()->text(), "239.255.0.1");
    });
    EXPECT_TRUE(messages_.empty());
}

// A logger's HighlightCallsign colours the call's row in the band activity
// panel (in the colour spec it sent) and takes it away again; free text the
// operator allowed lands in the transmit pane as text.
TEST_F(OtherProgramsWindowTest, ServerColoursCallsAndTypesAllowedText) {
    test::WsjtxServer server;
    WriteIni("[Station]\nCall=VK0TST\n[Other programs]\nWsjtxEnabled=1\nWsjtxTarget=127.0.0.1:" +
             std::to_string(server.Port()) + "\nAllowTransmit=1\n");
    auto owned = test::HandDevice();
    test::FakeSoundDevice& device = *owned;
    OpenWindow(std::move(owned), {}, {1024, 700});
    ASSERT_TRUE(server.NextOf<WsjtxHeartbeat>());
    auto* panel = frame_->findChild<BandActivityPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->toggleViewAction()->trigger();
    MainFrameLogic& logic = frame_->logic();
    std::vector<test::BandSignalSpec> specs(1);
    specs[0].frequency = 900.0;
    specs[0].snrDb = 14.0;
    specs[0].text = "CQ CQ de PA3WEK PA3WEK pse k\n";
    test::FeedFrame(
        logic, device,
        test::MakeBand(specs, test::SignalSeconds(specs[0]) + 1.0, 11, logic.SampleRate()));
    panel->Refresh(logic.Band());
    QTableWidget* table = panel->Table();
    ASSERT_EQ(table->rowCount(), 1);
    ASSERT_EQ(table->item(0, BandActivityPanel::kCall)->text(), "PA3WEK");

    // The colour as it travels: Qt's data stream form of an HSV colour.
    const QColor violet = QColor::fromHsv(280, 200, 230);
    QtColor sent;
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << violet;
        QDataStream in(bytes);
        qint8 spec = 0;
        in >> spec >> sent.alpha >> sent.c1 >> sent.c2 >> sent.c3 >> sent.pad;
        sent.spec = spec;
    }
    server.Send(WsjtxHighlightCallsign{"Varkona", "pa3wek", sent, QtColor{}, false});
    QTRY_COMPARE_WITH_TIMEOUT(table->item(0, BandActivityPanel::kText)->background().color(),
                              violet, 5000);
    server.Send(WsjtxHighlightCallsign{"Varkona", "PA3WEK", QtColor{}, QtColor{}, false});
    QTRY_VERIFY_WITH_TIMEOUT(
        table->item(0, BandActivityPanel::kText)->background().color() != violet, 5000);

    server.Send(WsjtxFreeText{"Varkona", "TNX PA3WEK \xc2\xae 73 \xe2\x82\xac", false});
    QTRY_VERIFY_WITH_TIMEOUT(frame_->kbdView()->toPlainText().contains(
                                 QString::fromUtf8("TNX PA3WEK ? 73 \xe2\x82\xac")),
                             5000);
    EXPECT_EQ(logic.SoundState(), SoundState::Receive);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace varkona
