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

#include "app/ui/CMainFrame.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "rig/LinkClient.h"
#include "support/FakeSoundDevice.h"
#include "support/MainWindowHarness.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

// A window on the fixture's private folder with the call VK0TST.
class RigWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override { WriteIni("[Station]\nCall=VK0TST\n"); }
};

TEST_F(RigWindowTest, WindowServesTheLinkAndOffersThePttDialog) {
    MainWindowOptions o = WindowOptions();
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
        ok = c.ConnectUnix((tmp_ / "link.sock").string()) && c.Request("Info", "MyCall", call);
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
        ok = c.ConnectUnix((tmp_ / "link.sock").string()) && c.Request("QSO", "Call", qsoCall) &&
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

// Without a sound card the window starts fully: the message shows without
// holding up the link or the timer.
TEST_F(RigWindowTest, StartWithoutASoundCardNeverBlocks) {
    auto absent = std::make_unique<test::FakeSoundDevice>();
    absent->inputs.clear();
    absent->outputs.clear();
    absent->failCapture = true;
    absent->failPlayback = true;
    MainWindowOptions o = WindowOptions(std::move(absent));
    o.messageHook = nullptr;  // the real error box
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
    EXPECT_TRUE(
        frame.errorBox()->text().startsWith("Sound card is already in use or does not exist"));

    std::atomic<bool> done{false};
    std::string call;
    std::thread client([&] {
        LinkClient c;
        if (c.ConnectUnix((tmp_ / "link.sock").string())) {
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
TEST_F(RigWindowTest, TheLinkAndTheLogBarTalkBothWays) {
    MainWindowOptions o = WindowOptions();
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
            ok = c.ConnectUnix((tmp_ / "link.sock").string()) && work(c);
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
