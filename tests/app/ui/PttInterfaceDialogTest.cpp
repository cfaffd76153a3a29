#include "app/ui/PttInterfaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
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

const std::vector<SerialDeviceEntry> kDevices = {
    {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB0"},
    {"/dev/ttyACM0", "/dev/ttyACM0"},
};

class PttInterfaceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A CAT program whose settings dialog stays open for a moment.
        kamrig_ = tmp_ / "kamrig";
        std::ofstream(kamrig_) << "#!/bin/sh\n[ \"$1\" = Settings ] && sleep 0.3\nexit 0\n";
        std::filesystem::permissions(kamrig_, std::filesystem::perms::owner_all);
        RigPeripherals::Options o;
        o.catProgram = kamrig_.string();
        o.lines = &lines_;
        rig_ = std::make_unique<RigPeripherals>(std::move(o));
    }

    static bool Shown(QWidget* w) { return !w->isHidden(); }

    test::TempDir tmp_;
    std::filesystem::path kamrig_;
    test::FakeLines lines_;
    std::unique_ptr<RigPeripherals> rig_;
};

TEST_F(PttInterfaceDialogTest, ControlsFollowThePortAndCivChoices) {
    rig_->Station().Rig().Settings().icomAddr = 0x5c;
    rig_->Station().Rig().Settings().serialSpeed = 4800;
    PttInterfaceDialog dlg(*rig_, kDevices);
    EXPECT_EQ(dlg.windowTitle(), "PTT interface");
    QComboBox* port = dlg.PortList();
    ASSERT_EQ(port->count(), 11);
    EXPECT_EQ(port->itemText(0), "None");
    EXPECT_EQ(port->itemText(1), "Com1");
    EXPECT_EQ(port->itemText(10), "External");
    EXPECT_EQ(dlg.ModelList()->currentText(), "5c   IC756PRO");
    EXPECT_EQ(dlg.BaudList()->currentText(), "4800");

    struct Case {
        int port;
        bool civ;
        bool settings, device, keying, model;
    };
    for (const Case& c :
         {Case{0, false, false, false, false, false}, Case{10, false, true, false, false, false},
          Case{2, false, false, true, true, false}, Case{9, true, false, true, true, true}}) {
        port->setCurrentIndex(c.port);
        dlg.CivBox()->setChecked(c.civ);
        SCOPED_TRACE(c.port);
        EXPECT_EQ(Shown(dlg.SettingsButton()), c.settings);
        EXPECT_EQ(Shown(dlg.DeviceList()), c.device);
        EXPECT_EQ(Shown(dlg.RtsBox()), c.keying);
        EXPECT_EQ(Shown(dlg.DtrBox()), c.keying);
        EXPECT_EQ(Shown(dlg.ModelList()), c.model);
        EXPECT_EQ(Shown(dlg.BaudList()), c.model);
    }

    // The stable name comes first, shown by node and adapter; each slot keeps
    // its own device.
    EXPECT_EQ(dlg.DeviceList()->itemText(0), "/dev/ttyUSB0 (FTDI FT232R USB UART)");
    EXPECT_EQ(dlg.DeviceList()->itemData(0).toString().toStdString(), kDevices[0].path);
    EXPECT_EQ(dlg.DeviceList()->currentText(), "/dev/ttyUSB8");  // Com9's default
    EXPECT_EQ(dlg.DeviceLabel()->text(), "De&vice of Com9:");
    dlg.DeviceList()->setCurrentIndex(1);
    port->setCurrentIndex(1);
    EXPECT_EQ(dlg.DeviceList()->currentText(), "/dev/ttyUSB0");
    port->setCurrentIndex(9);
    EXPECT_EQ(dlg.DeviceList()->currentText(), "/dev/ttyACM0");

    // Every list has a visible label that leads to it.
    for (QWidget* list :
         std::initializer_list<QWidget*>{port, dlg.DeviceList(), dlg.ModelList(), dlg.BaudList()}) {
        const auto labels = dlg.findChildren<QLabel*>();
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
            return l->buddy() == list && !l->isHidden() && !l->text().isEmpty();
        });
        EXPECT_TRUE(labelled) << list->metaObject()->className();
    }

    if (const char* dir = std::getenv("VARKONA_SCREENSHOT_DIR")) {
        dlg.show();
        QApplication::processEvents();
        dlg.grab().save(QString::fromLocal8Bit(dir) + "/ptt-interface.png");
    }
}

TEST_F(PttInterfaceDialogTest, RtsAndDtrAreHiddenWhileTheLinesCarryABandCode) {
    rig_->Station().Rig().Settings().fourband = 1;
    PttInterfaceDialog dlg(*rig_, kDevices);
    dlg.PortList()->setCurrentIndex(3);
    EXPECT_FALSE(Shown(dlg.RtsBox()));
    EXPECT_FALSE(Shown(dlg.DtrBox()));
}

TEST_F(PttInterfaceDialogTest, OkOpensTheChosenDeviceWithTheChosenSettings) {
    test::Pty pty;
    ASSERT_TRUE(pty.Ok());
    PttInterfaceDialog dlg(*rig_, kDevices);
    dlg.PortList()->setCurrentIndex(2);
    dlg.DeviceList()->setEditText(QString::fromStdString(pty.SlavePath()));
    dlg.RtsBox()->setChecked(true);
    dlg.CivBox()->setChecked(true);
    dlg.ModelList()->setEditText("3c   IC737");
    dlg.BaudList()->setCurrentText("19200");
    dlg.accept();

    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(rig_->ComDevice(2), pty.SlavePath());
    EXPECT_EQ(rig_->Station().Port().State(), 2);
    EXPECT_EQ(rig_->Station().Port().LastParameters().baud, 19200);
    const RigPortSettings& s = rig_->Station().Rig().Settings();
    EXPECT_EQ(s.number, 2);
    EXPECT_EQ(s.icomAddr, 0x3c);
    EXPECT_TRUE(s.rtsAsPtt);
    EXPECT_FALSE(s.dtrAsPtt);
    EXPECT_FALSE(lines_.Rts());  // unkeyed
    rig_->CloseRigPort();
}

TEST_F(PttInterfaceDialogTest, SlotsStoreTheStablePathAndKeepOtherValuesAsWritten) {
    rig_->SetComDevice(1, "Com1");  // from an old configuration
    rig_->SetComDevice(2, kDevices[0].target);
    PttInterfaceDialog dlg(*rig_, kDevices);
    QComboBox* port = dlg.PortList();
    QComboBox* device = dlg.DeviceList();

    struct Case {
        int slot;
        const char* shown;  // what the slot shows on opening
        int pick;           // list entry chosen, or -1 to type `typed`
        const char* typed;
        std::string stored;
    };
    const Case cases[] = {
        {1, "Com1", -1, nullptr, "Com1"},                  // untouched: kept as stored
        {2, "/dev/ttyUSB0", -1, nullptr, "/dev/ttyUSB0"},  // not turned into the by-id name
        {3, "/dev/ttyUSB2", 0, nullptr, kDevices[0].path},
        {4, "/dev/ttyUSB3", -1, "  /dev/ttyS4 ", "/dev/ttyS4"},
        {5, "/dev/ttyUSB4", -1, "/dev/ttyUSB0 (FTDI FT232R USB UART)", kDevices[0].path},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        port->setCurrentIndex(c.slot);
        EXPECT_EQ(device->currentText(), c.shown);
        if (c.pick >= 0) {
            device->setCurrentIndex(c.pick);
        } else if (c.typed != nullptr) {
            device->setEditText(c.typed);
        }
    }
    port->setCurrentIndex(0);  // no port to open
    port->setCurrentIndex(3);  // the choice survives a round trip through the slots
    EXPECT_EQ(device->currentText(), "/dev/ttyUSB0 (FTDI FT232R USB UART)");
    port->setCurrentIndex(0);
    dlg.accept();
    for (const Case& c : cases) {
        EXPECT_EQ(rig_->ComDevice(c.slot), c.stored) << c.slot;
    }
}

TEST_F(PttInterfaceDialogTest, SettingsRunsTheCatProgramsDialogAndWaits) {
    PttInterfaceDialog dlg(*rig_, kDevices);
    dlg.PortList()->setCurrentIndex(10);
    QTest::mouseClick(dlg.SettingsButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isEnabled());
    EXPECT_TRUE(rig_->Station().Cat().IsRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isEnabled(); }, 5000));
    EXPECT_FALSE(rig_->Station().Cat().IsRunning());
}

}  // namespace
}  // namespace varkona
