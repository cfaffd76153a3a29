/*
 * Runs the main window against a live rigctld process and follows one radio frequency from the
 * dial to the log. The settings file must be written before the window opens, as it names the
 * rig's address. Each tick lets the window pick up the rig's state, and the status bar text tells
 * the test when a change has arrived. Saved contacts are then read back from the log file on disk.
 */
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "logbook/Adif.h"
#include "logbook/LogFile.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "support/LocalService.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CRxPane.h"

namespace varkona {
namespace {

using StationWindowTest = test::MainWindowFixture;

// The window reads a real rigctld's dial: the pane header and the status bar
// show dial + audio, a contact saved carries it into ADIF FREQ, and a stopped
// rigctld shows "no rig" while the window keeps serving its events.
TEST_F(StationWindowTest, ShowsAndLogsTheRadiosRfFrequency) {
    VARKONA_REQUIRE_RIGCTLD();
    test::Rigctld rigctld;
    ASSERT_TRUE(rigctld.Running());
    // With the dial at 14,070,000 Hz in USB and the audio at 1000 Hz, the sum expected below is
    // 14,071,000 Hz.
    ASSERT_TRUE(rigctld.Rigctl({"F", "14070000", "M", "USB", "2400"}));
    WriteIni("[Station]\nCall=VK0TST\n[Rig]\nHamlibModel=2\nHamlibPort=" + rigctld.Address() +
             "\nPollMs=500\n");
    CMainFrame& frame = OpenWindow();
    frame.logic().TuneChannel(0, 1000.0);
    auto* status = frame.findChild<QLabel*>("stationStatus");
    ASSERT_NE(status, nullptr);
    // The tick comes before the check, so the condition sees refreshed text. qWaitFor runs the
    // event loop between tries and returns false when the time is up.
    const auto tickUntil = [&](int ms, const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                frame.TickNow();
                return done();
            },
            ms);
    };
    ASSERT_TRUE(tickUntil(3000, [&] { return status->text().startsWith("14071.000 kHz"); }))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains("rig 14070.000 kHz USB")) << status->text().toStdString();
    EXPECT_TRUE(frame.rxPane(0)->header()->text().contains("(14071.000 kHz)"))
        << frame.rxPane(0)->header()->text().toStdString();

    QTest::keyClicks(frame.logbook()->Bar()->Edit(CLogBar::CallField), "K1ABC");
    frame.logbook()->SaveAction()->trigger();
    LogFile log(dir_ / "Varkona.log");
    QsoRecord record;
    ASSERT_TRUE(log.Scan(std::nullopt, record));
    EXPECT_EQ(record.frequency, 14071000);
    // FREQ is written in MHz; the 9 is the length of "14.071000".
    EXPECT_NE(FormatAdifRecord(record).find("<FREQ:9>14.071000"), std::string::npos)
        << FormatAdifRecord(record);

    // In lower sideband the audio comes off the dial.
    ASSERT_TRUE(rigctld.Rigctl({"M", "LSB", "2400"}));
    ASSERT_TRUE(tickUntil(3000, [&] { return status->text().startsWith("14069.000 kHz"); }))
        << status->text().toStdString();
    // Keystrokes add to whatever a field holds, so the bar is cleared before the second call.
    frame.logbook()->ClearAction()->trigger();
    QTest::keyClicks(frame.logbook()->Bar()->Edit(CLogBar::CallField), "G4XYZ");
    frame.logbook()->SaveAction()->trigger();
    // Scan starts at the first contact again, so Next is needed to reach the second. Its frequency
    // is 14,070,000 - 1000 = 14,069,000 Hz.
    ASSERT_TRUE(log.Scan(std::nullopt, record));
    ASSERT_TRUE(log.Next(record));
    EXPECT_EQ(record.call, "G4XYZ");
    EXPECT_EQ(record.frequency, 14069000);

    rigctld.Stop();
    EXPECT_TRUE(tickUntil(3000, [&] { return status->text().contains("no rig"); }))
        << status->text().toStdString();
    ASSERT_TRUE(rigctld.Start());
    // "rig 1" matches a dial reading that begins with 1 but not "no rig", so the restarted rig
    // need not return to its earlier frequency.
    EXPECT_TRUE(tickUntil(4000, [&] { return status->text().contains("rig 1"); }))
        << status->text().toStdString();
}

}  // namespace
}  // namespace varkona
