#include <QAction>
#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "banddecoder/BandActivity.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "modem/ModemEngine.h"
#include "support/BandRecording.h"
#include "support/FakeSoundDevice.h"
#include "support/FrameHarness.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

class BandActivityWindowTest : public test::MainWindowFixture {};

// A row's click brings its mode along: a BPSK63 row and an inverted QPSK31 row
// each leave channel A in that mode (and sense), and the double click's replay
// of the sound history there copies the station.
TEST_F(BandActivityWindowTest, ARowClickAdoptsTheRowsModeAndTheReplayCopies) {
    auto owned = test::HandDevice();
    test::FakeSoundDevice& device = *owned;
    OpenWindow(std::move(owned), {}, {1024, 700});
    auto* panel = frame_->findChild<BandActivityPanel*>();
    ASSERT_NE(panel, nullptr);
    panel->toggleViewAction()->trigger();
    MainFrameLogic& logic = frame_->logic();
    ASSERT_TRUE(logic.Band().IsOpen());

    std::vector<test::BandSignalSpec> specs(2);
    specs[0].mode = BandMode::Bpsk63;
    specs[0].frequency = 900.0;
    specs[0].snrDb = 14.0;
    specs[0].text = "CQ CQ de PA3WEK PA3WEK pse k\n";
    specs[1].mode = BandMode::Qpsk31;
    specs[1].inverted = true;
    specs[1].frequency = 1700.0;
    specs[1].snrDb = 14.0;
    specs[1].text = "DL1ABC de G4XYZ G4XYZ ur 599 tnx\n";
    const auto audio =
        test::MakeBand(specs, test::SignalSeconds(specs[1]) + 1.0, 11, logic.SampleRate());
    test::FeedFrame(logic, device, audio);
    panel->Refresh(logic.Band());
    QTableWidget* table = panel->Table();

    const struct {
        const char* modeText;
        ModemMode mode;
        bool inverted;
        const char* copied;
    } cases[] = {
        {"BPSK63", ModemMode::Bpsk63, false, "PA3WEK"},
        {"QPSK31i", ModemMode::Qpsk31, true, "G4XYZ"},
    };
    for (const auto& c : cases) {
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, BandActivityPanel::kMode)->text().startsWith(c.modeText)) {
                row = r;
            }
        }
        ASSERT_GE(row, 0) << c.modeText << " not listed";
        // Channel A starts elsewhere, in BPSK31, not inverted.
        logic.Commands().SelectMode(ModemMode::Bpsk31);
        if (logic.Modem().Inverted()) {
            logic.Commands().ToggleInverted();
        }
        CRxView* rx = frame_->rxView(0);
        rx->clear();

        emit table->cellDoubleClicked(row, BandActivityPanel::kCall);
        EXPECT_EQ(logic.Modem().Mode(), c.mode) << c.modeText;
        EXPECT_EQ(logic.Modem().Inverted(), c.inverted) << c.modeText;
        // The replay runs beside the live capture: the card goes on delivering (quiet) blocks.
        const std::vector<std::int16_t> quiet(static_cast<std::size_t>(logic.SampleRate()) / 2, 0);
        const bool copied = QTest::qWaitFor(
            [&] {
                test::FeedFrame(logic, device, quiet);
                frame_->TickNow();
                return rx->toPlainText().contains(QLatin1String(c.copied));
            },
            30000);
        EXPECT_TRUE(copied) << c.modeText << ": " << rx->toPlainText().toStdString();
    }
}

}  // namespace
}  // namespace varkona
