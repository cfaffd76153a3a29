/*
 * Drives the PTT interface dialog against a RigPeripherals built on fake control lines and a small
 * shell script in place of the CAT program, so no radio is needed. Tests put values into the rig
 * settings or COM slots first, build the dialog on a fixed device list, and then work its widgets
 * directly. What they read back is either which widgets are shown or, after accept(), the slot
 * device and port settings held by the rig. Settings have to be in place before the dialog is
 * built, because its opening state is checked against them.
 */
#include "app/ui/PttInterfaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../rig/RigTestSupport.h"
#include "app/RigPeripherals.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

// The first device has a stable path that differs from its node, the second has the same string
// for both. That gives the two label forms expected below: node plus adapter name, and the bare
// node.
const std::vector<SerialDeviceEntry> kDevices = {
    {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0"},
    {"/dev/ttyACM0", "/dev/ttyACM0"},
};

class PttInterfaceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A CAT program whose settings dialog stays open for a moment.
        kamrig_ = tmp_ / "kamrig";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before anything runs it. Only a first argument of "Settings" makes it wait 0.3 s;
        // other calls exit with 0 at once.
        std::ofstream(kamrig_) << "#!/bin/sh\n[ \"$1\" = Settings ] && sleep 0.3\nexit 0\n";
        // A file written through ofstream is not executable, so the execute bit has to be added
        // before the script can be started.
        std::filesystem::permissions(kamrig_, std::filesystem::perms::owner_all);
        RigPeripherals::Options o;
        o.catProgram = kamrig_.string();
        o.lines = &lines_;
        rig_ = std::make_unique<RigPeripherals>(std::move(o));
    }

    // Asks isHidden() because most tests never show the dialog: isVisible() would then be false
    // for every child, whatever the dialog had decided.
    static bool Shown(QWidget* w) { return !w->isHidden(); }

    test::TempDir tmp_;
    std::filesystem::path kamrig_;
    test::FakeLines lines_;
    // Declared last and so destroyed first: it was given the address of lines_ and the path of a
    // script inside tmp_, and both must outlive it.
    std::unique_ptr<RigPeripherals> rig_;
};

TEST_F(PttInterfaceDialogTest, PortsAreListedByNameAndControlsFollowTheChoice) {
    // Stored before the dialog is built; address 0x5c must come back as the entry "5c   IC756PRO"
    // and the speed as "4800".
    rig_->Station().Rig().Settings().icomAddr = 0x5c;
    rig_->Station().Rig().Settings().serialSpeed = 4800;
    PttInterfaceDialog dlg(*rig_, kDevices);
    EXPECT_EQ(dlg.windowTitle(), "PTT interface");
    QComboBox* port = dlg.PortList();
    // No COM slots: the devices by name (the stable one by node and adapter)
    // between "None" and the CAT program.
    QStringList texts;
    for (int i = 0; i < port->count(); ++i) {
        texts << port->itemText(i);
    }
    EXPECT_EQ(texts,
              (QStringList{"None (VOX, or no interface)", "/dev/ttyUSB0 (FTDI FT232R USB UART)",
                           "/dev/ttyACM0", "External (the kamrig CAT program)"}));
    EXPECT_EQ(port->currentIndex(), 0);
    // The label shows the node, but the item data carries the stable path.
    EXPECT_EQ(port->itemData(1).toString().toStdString(), kDevices[0].path);
    EXPECT_EQ(dlg.ModelList()->currentText(), "5c   IC756PRO");
    EXPECT_EQ(dlg.BaudList()->currentText(), "4800");

    struct Case {
        const char* choose;  // a list entry, or a path typed in
        bool civ;
        bool settings, keying, model;
    };
    // One dialog serves all the cases in turn, so each also checks that controls shown for the
    // case before disappear again. "/dev/ttyUSB7" is not in the list and stands for a typed path.
    for (const Case& c : {Case{"None (VOX, or no interface)", false, false, false, false},
                          Case{"External (the kamrig CAT program)", false, true, false, false},
                          Case{"/dev/ttyACM0", false, false, true, false},
                          Case{"/dev/ttyUSB7", true, false, true, true}}) {
        SCOPED_TRACE(c.choose);
        // Changes only the text and leaves the current index alone, so the controls have to follow
        // the text.
        port->setEditText(c.choose);
        dlg.CivBox()->setChecked(c.civ);
        EXPECT_EQ(Shown(dlg.SettingsButton()), c.settings);
        EXPECT_EQ(Shown(dlg.RtsBox()), c.keying);
        EXPECT_EQ(Shown(dlg.DtrBox()), c.keying);
        EXPECT_EQ(Shown(dlg.ModelList()), c.model);
        EXPECT_EQ(Shown(dlg.BaudList()), c.model);
    }

    // Every list has a visible label that leads to it.
    for (QWidget* list : std::initializer_list<QWidget*>{port, dlg.ModelList(), dlg.BaudList()}) {
        // Runs in the state left by the last case, with the model and speed lists shown, so their
        // labels must be shown as well.
        const auto labels = dlg.findChildren<QLabel*>();
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
            return l->buddy() == list && !l->isHidden() && !l->text().isEmpty();
        });
        EXPECT_TRUE(labelled) << list->metaObject()->className();
    }

    if (const char* dir = std::getenv("VARKONA_SCREENSHOT_DIR")) {
        port->setCurrentIndex(1);
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(QString::fromLocal8Bit(dir) + "/ptt-interface.png");
    }
}

TEST_F(PttInterfaceDialogTest, RtsAndDtrAreHiddenWhileTheLinesCarryABandCode) {
    rig_->Station().Rig().Settings().fourband = 1;
    PttInterfaceDialog dlg(*rig_, kDevices);
    // A plain serial device shows both boxes in the test above, so the fourband value is what
    // hides them here.
    dlg.PortList()->setCurrentIndex(1);
    EXPECT_FALSE(Shown(dlg.RtsBox()));
    EXPECT_FALSE(Shown(dlg.DtrBox()));
}

TEST_F(PttInterfaceDialogTest, OkOpensATypedDeviceWithTheChosenSettings) {
    test::Pty pty;
    ASSERT_TRUE(pty.Ok());
    PttInterfaceDialog dlg(*rig_, kDevices);
    // With the old entry selected, the typed path replaces it instead of being added to it.
    dlg.PortList()->lineEdit()->selectAll();
    QTest::keyClicks(dlg.PortList()->lineEdit(), QString::fromStdString(pty.SlavePath()));
    EXPECT_FALSE(Shown(dlg.ProblemLabel()));
    dlg.RtsBox()->setChecked(true);
    dlg.CivBox()->setChecked(true);
    dlg.ModelList()->setEditText("3c   IC737");
    dlg.BaudList()->setCurrentText("19200");
    dlg.accept();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const RigPortSettings& s = rig_->Station().Rig().Settings();
    EXPECT_EQ(s.number, 1);  // kept in the first slot
    EXPECT_EQ(rig_->ComDevice(1), pty.SlavePath());
    EXPECT_EQ(rig_->Station().Port().State(), 1);
    EXPECT_EQ(rig_->Station().Port().LastParameters().baud, 19200);
    // The leading "3c" of the model text is read as a hexadecimal address.
    EXPECT_EQ(s.icomAddr, 0x3c);
    EXPECT_TRUE(s.rtsAsPtt);
    EXPECT_FALSE(s.dtrAsPtt);
    EXPECT_FALSE(lines_.Rts());  // unkeyed
    // The local pty is destroyed before the fixture's rig_, so the port is closed while its other
    // end still exists.
    rig_->CloseRigPort();
}

TEST_F(PttInterfaceDialogTest, StoredSlotsKeepTheirMeaning) {
    // Settings written by earlier versions: a COM slot number and its device.
    struct Case {
        const char* name;
        int number;
        std::string slotDevice;  // the device of that slot
        const char* choose;      // nullptr: OK without touching the list
        QString shown;           // what the list shows on opening
        int storedNumber;
        // Not used when storedNumber is 0; that case compares the original slot with slotDevice
        // instead.
        std::string stored;  // the device of the slot stored
    };
    const Case cases[] = {
        {"unplugged device stays", 3, "/dev/ttyUSB2", nullptr, "/dev/ttyUSB2 (not plugged in)", 3,
         "/dev/ttyUSB2"},
        {"node kept as written", 2, "/dev/ttyUSB0", nullptr, "/dev/ttyUSB0 (FTDI FT232R USB UART)",
         2, "/dev/ttyUSB0"},
        {"old value as written", 1, "Com1", nullptr, "Com1 (not plugged in)", 1, "Com1"},
        {"another device goes into the slot in use", 4, "/dev/ttyUSB3", "/dev/ttyACM0",
         "/dev/ttyUSB3 (not plugged in)", 4, "/dev/ttyACM0"},
        {"a device another slot names takes that slot", 4, "/dev/ttyUSB3", "/dev/ttyUSB5",
         "/dev/ttyUSB3 (not plugged in)", 6, "/dev/ttyUSB5"},
        {"the stable name when picked", 2, "/dev/ttyUSB7", "/dev/ttyUSB0 (FTDI FT232R USB UART)",
         "/dev/ttyUSB7 (not plugged in)", 2, kDevices[0].path},
        {"none", 5, "/dev/ttyUSB4", "None (VOX, or no interface)", "/dev/ttyUSB4 (not plugged in)",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigPeripherals::Options o;
        o.catProgram = kamrig_.string();
        o.lines = &lines_;
        // A new rig for each case keeps slots filled by one case out of the next.
        RigPeripherals rig(std::move(o));
        rig.Station().Rig().Settings().number = c.number;
        rig.SetComDevice(c.number, c.slotDevice);
        // Gives "/dev/ttyUSB5" a slot of its own, which the case that picks that device while slot
        // 4 is in use depends on.
        rig.SetComDevice(6, "/dev/ttyUSB5");
        std::vector<std::string> asked;
        // Records each question and answers no.
        rig.SetAskYesNo([&](const std::string& text) {
            asked.push_back(text);
            return false;
        });
        PttInterfaceDialog dlg(rig, kDevices);
        EXPECT_EQ(dlg.PortList()->currentText(), c.shown);
        if (c.choose != nullptr) {
            dlg.PortList()->setEditText(c.choose);
        }
        dlg.accept();
        if (c.storedNumber == 0) {
            EXPECT_EQ(rig.Station().Rig().Settings().number, 0);
            // Choosing no interface sets the number to 0 but leaves the slot alone: slot 5 still
            // names "/dev/ttyUSB4".
            EXPECT_EQ(rig.ComDevice(c.number), c.slotDevice);
            continue;
        }
        EXPECT_EQ(rig.ComDevice(c.storedNumber), c.stored);
        // None of these can be opened: the question names the device and why.
        ASSERT_EQ(asked.size(), 1u);
        // Takes the part before the first colon, so "Cannot open X: reason" is compared as "Cannot
        // open X" and the reason is checked separately.
        EXPECT_EQ(QString::fromStdString(asked[0]).section(':', 0, 0).toStdString(),
                  "Cannot open " + c.stored);
        EXPECT_NE(asked[0].find("No such file or directory"), std::string::npos) << asked[0];
    }
}

TEST_F(PttInterfaceDialogTest, AMissingDeviceIsNamedBeforeOk) {
    PttInterfaceDialog dlg(*rig_, kDevices);
    dlg.show();
    // Setting the text is enough to bring up the message; accept() is not called in this test.
    dlg.PortList()->setEditText("/dev/ttyUSB9");
    EXPECT_TRUE(Shown(dlg.ProblemLabel()));
    EXPECT_EQ(dlg.ProblemLabel()->text(),
              "Cannot open /dev/ttyUSB9: No such file or directory (is the interface plugged in?)");
    dlg.PortList()->setCurrentIndex(0);
    EXPECT_FALSE(Shown(dlg.ProblemLabel()));
}

TEST_F(PttInterfaceDialogTest, SettingsRunsTheCatProgramsDialogAndWaits) {
    PttInterfaceDialog dlg(*rig_, kDevices);
    dlg.PortList()->setCurrentIndex(10);
    QTest::mouseClick(dlg.SettingsButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isEnabled());
    EXPECT_TRUE(rig_->Station().Cat().IsRunning());
    // Keeps the event loop running while it polls, which a plain sleep would not do. The 5000 ms
    // is an upper limit; the script itself waits about 0.3 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isEnabled(); }, 5000));
    EXPECT_FALSE(rig_->Station().Cat().IsRunning());
}

}  // namespace
}  // namespace varkona
