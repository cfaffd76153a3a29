/*
 * Feeds one synthetic band recording with three signals through a BandActivity and checks how
 * BandActivityPanel shows it and answers clicks on it. The decoding runs once for the suite, and
 * the fixture's tests share the result through a static pointer, each with a panel of its own. A
 * test calls Refresh to fill the table and then reads cells by row and column, where rows 0 to 2
 * hold the 612, 1420 and 2230 Hz signals. The last test needs no recording, since it calls static
 * helpers of the panel directly.
 */
#include "banddecoder/ui/BandActivityPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>

#include "support/BandRecording.h"
#include "support/QtTestApp.h"

namespace varkona {
namespace {

VARKONA_QT_TEST_APPLICATION();

// The decoded band is built before the suite's first test and deleted after its last, so a test
// that changed it would change what the following tests see.
class BandActivityPanelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<test::BandSignalSpec> specs(3);
        specs[0].frequency = 612.0;
        specs[0].snrDb = 6.0;
        specs[0].text = "CQ CQ de K1ABC K1ABC pse k\n";
        specs[1].mode = BandMode::Qpsk31;
        specs[1].frequency = 1420.0;
        specs[1].snrDb = 9.0;
        specs[1].text = "W1AW de G4XYZ ur rst 599 599 G4XYZ\n";
        specs[2].frequency = 2230.0;
        specs[2].snrDb = 0.0;
        specs[2].text = "the weather here is fine and sunny today\n";
        const auto audio = test::MakeBand(specs, test::SignalSeconds(specs[2]) + 0.5, 37);
        activity_ = new BandActivity;
        activity_->SetDialKhz(14070.0);
        activity_->Open(11025);
        // Audio goes in as blocks of 512 samples, and the min shortens the last one: 1300 samples
        // would go in as 512, 512 and 276.
        for (std::size_t at = 0; at < audio.size(); at += 512) {
            activity_->Process(
                std::span(audio).subspan(at, std::min<std::size_t>(512, audio.size() - at)));
        }
    }
    static void TearDownTestSuite() { delete activity_; }

    static BandActivity* activity_;
};

BandActivity* BandActivityPanelTest::activity_ = nullptr;

TEST_F(BandActivityPanelTest, ShowsARowPerSignalWithCqCallersHighlighted) {
    BandActivityPanel panel;
    panel.resize(720, 200);
    panel.Refresh(*activity_);
    QTableWidget* table = panel.Table();
    ASSERT_EQ(table->rowCount(), 3);
    // The measured audio frequency, within a hertz of the signal's 612 Hz.
    EXPECT_NEAR(table->item(0, BandActivityPanel::kAudio)->text().toDouble(), 612.0, 1.5);
    // Dial plus audio in kHz, to two decimals: 14070 + 0.612 gives 14070.61. The 1.5 Hz of error
    // allowed above does not change the rounding.
    EXPECT_EQ(table->item(0, BandActivityPanel::kDial)->text(), "14070.61");
    EXPECT_EQ(table->item(0, BandActivityPanel::kMode)->text(), "BPSK31");
    EXPECT_EQ(table->item(0, BandActivityPanel::kCall)->text(), "K1ABC");
    EXPECT_EQ(table->item(1, BandActivityPanel::kMode)->text(), "QPSK31");
    EXPECT_EQ(table->item(1, BandActivityPanel::kCall)->text(), "G4XYZ");
    EXPECT_TRUE(table->item(2, BandActivityPanel::kText)->text().contains("sunny"));
    // Only the CQ caller's row is coloured.
    EXPECT_NE(table->item(0, BandActivityPanel::kText)->background().style(), Qt::NoBrush);
    EXPECT_EQ(table->item(1, BandActivityPanel::kText)->background().style(), Qt::NoBrush);

    // The rows are counted after a new Refresh with the filter on; the CQ caller is then the one
    // row left, at index 0.
    panel.SetCqOnly(true);
    panel.Refresh(*activity_);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, BandActivityPanel::kCall)->text(), "K1ABC");

    // The picture is taken when the variable names a folder. The filter is taken off first so that
    // all rows are in it, and processEvents lets the pending show and layout events run before the
    // grab.
    if (const char* dir = std::getenv("VARKONA_SCREENSHOT_DIR")) {
        panel.SetCqOnly(false);
        panel.Refresh(*activity_);
        panel.show();
        QApplication::processEvents();
        panel.grab().save(QString::fromUtf8(dir) + "/band-activity-panel.png");
    }
}

TEST_F(BandActivityPanelTest, ClicksTuneTheChannels) {
    BandActivityPanel panel;
    panel.resize(720, 200);
    panel.show();
    panel.Refresh(*activity_);
    QTableWidget* table = panel.Table();
    // The spies must exist before the first click, because a QSignalSpy records only what is
    // emitted after it connects.
    QSignalSpy tune(&panel, &BandActivityPanel::TuneRequested);
    QSignalSpy replay(&panel, &BandActivityPanel::ReplayRequested);
    // The rectangle is in viewport coordinates, so the menu event below is sent to the viewport
    // and its global position is mapped from there.
    const QRect second = table->visualItemRect(table->item(1, BandActivityPanel::kCall));

    // The table's own click signals (synthesised mouse events would leave Qt's
    // test pointing device to be destroyed after the application at exit).
    const int row = table->item(1, BandActivityPanel::kCall)->row();
    emit table->cellClicked(row, BandActivityPanel::kCall);
    ASSERT_EQ(tune.count(), 1);
    // The first argument is the channel, 0 for a plain click and 1 for the context menu; the
    // second is the signal's audio frequency in hertz.
    EXPECT_EQ(tune[0][0].toInt(), 0);
    EXPECT_NEAR(tune[0][1].toDouble(), 1420.0, 3.0);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, second.center(),
                           table->viewport()->mapToGlobal(second.center()));
    QApplication::sendEvent(table->viewport(), &menu);
    // The spy is not cleared in between, so the count is cumulative and the menu's request is
    // entry 1.
    ASSERT_EQ(tune.count(), 2);
    EXPECT_EQ(tune[1][0].toInt(), 1);

    emit table->cellDoubleClicked(row, BandActivityPanel::kCall);
    ASSERT_EQ(replay.count(), 1);
    EXPECT_NEAR(replay[0][0].toDouble(), 1420.0, 3.0);
}

// Another program's colours for a call (a logger marking a station worked
// before) colour every cell of its row, whatever case the call comes in; a
// missing colour leaves the row's own, and two missing ones take the marking
// away again.
TEST_F(BandActivityPanelTest, AnotherProgramColoursACallsRow) {
    BandActivityPanel panel;
    panel.Refresh(*activity_);
    QTableWidget* table = panel.Table();
    ASSERT_EQ(table->rowCount(), 3);
    ASSERT_EQ(table->item(1, BandActivityPanel::kCall)->text(), "G4XYZ");
    // The row's own colours are kept from before any marking, to compare with while K1ABC is
    // marked and after the marking is removed.
    const QColor cq = table->item(0, BandActivityPanel::kText)->background().color();
    const QColor text = table->item(0, BandActivityPanel::kText)->foreground().color();

    // A default QColor is invalid and stands for a missing colour: G4XYZ gets only a background
    // here and K1ABC only a text colour. No Refresh follows, so the rows already shown must change
    // at once.
    panel.HighlightCall("g4xyz", QColor(255, 0, 0), QColor());
    panel.HighlightCall("K1ABC", QColor(), QColor(0, 0, 255));
    for (int c = 0; c < BandActivityPanel::kColumns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(table->item(1, c)->background().color(), QColor(255, 0, 0));
        EXPECT_EQ(table->item(0, c)->background().color(), cq);  // still a CQ caller
        EXPECT_EQ(table->item(0, c)->foreground().color(), QColor(0, 0, 255));
        EXPECT_EQ(table->item(2, c)->background().style(), Qt::NoBrush);
    }
    // It outlasts the next refresh of the rows.
    panel.Refresh(*activity_);
    EXPECT_EQ(table->item(1, BandActivityPanel::kText)->background().color(), QColor(255, 0, 0));

    panel.HighlightCall("G4XYZ", QColor(), QColor());
    panel.HighlightCall("k1abc", QColor(), QColor());
    EXPECT_EQ(table->item(1, BandActivityPanel::kText)->background().style(), Qt::NoBrush);
    EXPECT_EQ(table->item(0, BandActivityPanel::kText)->foreground().color(), text);
}

TEST(BandActivityPanelRows, ModeTextsAndTheCqColour) {
    const struct {
        const char* text;
        std::optional<ModemMode> mode;
        bool inverted;
    } cases[] = {
        {"BPSK31", ModemMode::Bpsk31, false},
        {"BPSK63?", ModemMode::Bpsk63, false},
        {"QPSK31", ModemMode::Qpsk31, false},
        {"QPSK31i", ModemMode::Qpsk31, true},
        {"QPSK31i?", ModemMode::Qpsk31, true},
        {"FSK31", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto got = BandActivityPanel::ModeOfRow(c.text);
        // Comparing has_value first, with an assertion that ends the test, means that c.mode is
        // dereferenced below only when it holds a mode.
        ASSERT_EQ(got.has_value(), c.mode.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->mode, *c.mode) << c.text;
            EXPECT_EQ(got->inverted, c.inverted) << c.text;
        }
    }

    // Light and dark desktops, blue and green selections: the CQ colour is far
    // from the selection's hue and keeps to the base's lightness.
    const struct {
        QColor base;
        QColor highlight;
    } palettes[] = {
        {QColor(255, 255, 255), QColor(48, 140, 198)},
        {QColor(30, 30, 30), QColor(42, 130, 218)},
        {QColor(255, 255, 255), QColor(60, 170, 80)},
        {QColor(35, 35, 35), QColor(40, 150, 90)},
    };
    for (const auto& p : palettes) {
        QPalette palette;
        palette.setColor(QPalette::Base, p.base);
        palette.setColor(QPalette::Highlight, p.highlight);
        const QColor cq = BandActivityPanel::CqColour(palette);
        // Hue is an angle, so the shorter way round counts: 350 and 10 differ by 340 as numbers,
        // but 360 - 340 gives 20 degrees.
        const int distance = std::abs(cq.hsvHue() - p.highlight.hsvHue());
        EXPECT_GE(std::min(distance, 360 - distance), 60) << p.highlight.name().toStdString();
        // Both colours must fall in the same half of the 0 to 255 lightness scale, so a base of 30
        // needs a CQ colour below 128.
        EXPECT_EQ(cq.lightness() < 128, p.base.lightness() < 128);
    }
}

}  // namespace
}  // namespace varkona
