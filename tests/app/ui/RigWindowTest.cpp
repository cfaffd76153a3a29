#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include "app/TempDir.h"
#include "app/ui/CMainFrame.h"
#include "audio/BufferedSoundDevice.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "rig/LinkClient.h"

namespace varkona {
namespace {

class QuietDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {"quiet"}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }

protected:
    bool OnStartCapture(int, int) override { return true; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

// A window on a private settings file and link socket in `tmp`, with the
// call VK0TST and the given sound device.
MainWindowOptions WindowOptions(const testing::TempDir& tmp, std::unique_ptr<SoundDevice> device) {
    std::ofstream(tmp / "Varkona.ini") << "[Station]\nCall=VK0TST\n";
    MainWindowOptions o;
    o.frame.settingsFile = tmp / "Varkona.ini";
    o.frame.dataDir = tmp.Path();
    o.device = std::move(device);
    o.rig.catProgram = "/nonexistent/kamrig";
    o.rig.socketPath = tmp / "link.sock";
    return o;
}

TEST(RigWindowTest, WindowServesTheLinkAndOffersThePttDialog) {
    testing::TempDir tmp;
    MainWindowOptions o = WindowOptions(tmp, std::make_unique<QuietDevice>());
    o.manualTimer = true;
    std::vector<std::string> messages;
    o.messageHook = [&](const std::string& m) { messages.push_back(m); };
    CMainFrame frame(std::move(o));
    frame.show();
    frame.Start();

    // The client blocks for its answer; the window's event loop serves it.
    std::atomic<bool> done{false};
    std::string call;
    bool ok = false;
    std::thread client([&] {
        LinkClient c;
        ok = c.ConnectUnix((tmp / "link.sock").string()) && c.Request("Info", "MyCall", call);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    client.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(call, "VK0TST");

    // The contact typed into the log bar and the band reach the link's QSO items.
    QTest::keyClicks(frame.logbook()->Bar()->Edit(CLogBar::CallField), "N0CALL");
    std::string qsoCall, khz;
    done = false;
    std::thread reader([&] {
        LinkClient c;
        ok = c.ConnectUnix((tmp / "link.sock").string()) && c.Request("QSO", "Call", qsoCall) &&
             c.Request("CAT", "Khz", khz);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    reader.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(qsoCall, "N0CALL");
    EXPECT_EQ(khz, "14070.0");

    bool found = false;
    for (QAction* a : frame.findChildren<QAction*>()) {
        found = found || a->text() == "Serial p&ort...";
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(messages.empty());
}

class AbsentDevice final : public BufferedSoundDevice {
public:
    std::vector<std::string> InputDeviceNames() override { return {}; }
    std::vector<std::string> OutputDeviceNames() override { return {}; }

protected:
    bool OnStartCapture(int, int) override { return false; }
    void OnStopCapture() override {}
    bool OnOpenPlayback(int, int) override { return false; }
    void OnClosePlayback() override {}
};

// Without a sound card the window starts fully: the message shows without
// holding up the link or the timer.
TEST(RigWindowTest, StartWithoutASoundCardNeverBlocks) {
    testing::TempDir tmp;
    MainWindowOptions o = WindowOptions(tmp, std::make_unique<AbsentDevice>());
    CMainFrame frame(std::move(o));
    frame.show();
    bool blocked = false;
    QTimer::singleShot(3000, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            blocked = true;
            modal->close();
        }
    });
    frame.Start();  // returns at once
    EXPECT_FALSE(blocked);
    ASSERT_NE(frame.errorBox(), nullptr);
    EXPECT_TRUE(frame.errorBox()->isVisible());
    EXPECT_EQ(frame.errorBox()->text(), "Sound card is already in use or does not exist");

    std::atomic<bool> done{false};
    std::string call;
    std::thread client([&] {
        LinkClient c;
        if (c.ConnectUnix((tmp / "link.sock").string())) {
            c.Request("Info", "MyCall", call);
        }
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    client.join();
    EXPECT_EQ(call, "VK0TST");  // published, not empty
    frame.errorBox()->close();
}

// The contact travels both ways between the log bar and link clients.
TEST(RigWindowTest, TheLinkAndTheLogBarTalkBothWays) {
    testing::TempDir tmp;
    MainWindowOptions o = WindowOptions(tmp, std::make_unique<QuietDevice>());
    o.manualTimer = true;
    std::vector<std::string> messages;
    o.messageHook = [&](const std::string& m) { messages.push_back(m); };
    CMainFrame frame(std::move(o));
    frame.show();
    frame.Start();
    auto client = [&](const std::function<bool(LinkClient&)>& work) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread t([&] {
            LinkClient c;
            ok = c.ConnectUnix((tmp / "link.sock").string()) && work(c);
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
        t.join();
        return ok;
    };

    // A logging program pokes the name and QTH: the log bar shows them.
    EXPECT_TRUE(client([](LinkClient& c) {
        return c.Poke("QSO", "Name", "Bob") && c.Poke("QSO", "Qth", "Paris");
    }));
    EXPECT_EQ(frame.logbook()->Bar()->Edit(CLogBar::NameField)->text(), "Bob");
    EXPECT_EQ(frame.logbook()->Bar()->Edit(CLogBar::QthField)->text(), "Paris");
    EXPECT_EQ(frame.logbook()->Qso().name, "Bob");

    // Saving the contact says so on "Command".
    QTest::keyClicks(frame.logbook()->Bar()->Edit(CLogBar::CallField), "N0CALL");
    frame.logbook()->SaveAction()->trigger();
    std::string command, changed;
    EXPECT_TRUE(client([&](LinkClient& c) {
        return c.Request("QSO", "Command", command) && c.Request("QSO", "Changed", changed);
    }));
    EXPECT_EQ(command, "Save");
    EXPECT_EQ(changed, "No");
}

}  // namespace
}  // namespace varkona
