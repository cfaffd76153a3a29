/*
 * Drives the waterfall's commands in a real window and checks the result in pixels, tuned
 * frequencies, settings and files. SetUp writes the settings file but leaves the window closed, so
 * a test can change that file or supply a dialog handler before calling Open. The handler stands
 * in for the operator when a command brings up a dialog. Bookmark tests work in view coordinates,
 * turning columns into frequencies and back through the view's current span. Colour tests feed
 * lines into the view and read back the row just drawn.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/FrameCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/PaletteDialog.h"
#include "app/ui/ScanPropertiesDialog.h"
#include "app/ui/TuningIndicatorBar.h"
#include "app/ui/WindowMacroHost.h"
#include "spectrum/ui/CSpectrumView.h"
#include "support/MainWindowHarness.h"
#include "support/QtTestApp.h"

// Scan, bookmarks and the waterfall's colours in the real window.

namespace varkona {
namespace {

class WaterfallCommandsTest : public test::MainWindowFixture {
protected:
    void SetUp() override { WriteIni("[Station]\nCall=VK0TST\n[Sound]\nLastFq=1000\n"); }
    // The handler is passed the dialog itself and acts on it. In these tests it returns true for
    // OK and false for a dialog that is closed or not handled.
    void Open(std::function<bool(QDialog&)> dialogs = {}) {
        OpenWindow(nullptr, std::move(dialogs));
    }
    // Grabbing paints the whole widget, so the tags drawn over the waterfall are in the picture
    // too.
    QColor At(QPoint p) { return frame_->spectrumView()->grab().toImage().pixelColor(p); }
};

// The fill colour expected inside a bookmark tag.
const QColor kTagColour(168, 40, 40);

TEST_F(WaterfallCommandsTest, ScanAndBookmarkCommandsHaveTheirTextsAndRules) {
    Open();
    struct Item {
        CommandId id;
        const char* text;
    };
    for (const Item& i :
         {Item{CommandId::StartScan, "&Start Scan"}, Item{CommandId::StopScan, "St&op Scan"},
          Item{CommandId::ScanProperties, "Scan &properties..."},
          Item{CommandId::Bookmarks, "&Bookmarks"},
          Item{CommandId::WaterfallColours, "&Waterfall..."}}) {
        QAction* a = frame_->action(i.id);
        ASSERT_NE(a, nullptr) << i.text;
        EXPECT_EQ(a->text(), QString::fromUtf8(i.text));
    }
    // Enabled and checked states are refreshed by this call, so it comes before they are read and
    // again after a command.
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::StartScan)->isEnabled());
    EXPECT_FALSE(frame_->action(CommandId::StopScan)->isEnabled());
    EXPECT_TRUE(frame_->action(CommandId::Bookmarks)->isChecked());
    frame_->Perform(CommandId::StartScan);
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->action(CommandId::StartScan)->isEnabled());
    EXPECT_TRUE(frame_->action(CommandId::StopScan)->isEnabled());
    EXPECT_TRUE(frame_->Scanning());
    // A click on the waterfall ends the scan.
    QTest::mouseClick(frame_->spectrumView(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    EXPECT_FALSE(frame_->Scanning());
    frame_->Perform(CommandId::Bookmarks);
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->action(CommandId::Bookmarks)->isChecked());
}

// Probes single pixels of the tag: two inside it, on either side of its column, and one on its top
// edge. The same pixel is read before marking, so a later match must come from the tag.
TEST_F(WaterfallCommandsTest, MarkMacroLeavesATagAtTheChannelsFrequency) {
    Open();
    CSpectrumView* view = frame_->spectrumView();
    // The channel starts at 1000 Hz from LastFq, so the tag is expected around this column.
    const int x = view->CurrentSpan().FreqToColumn(1000);
    const int y0 = BookmarkTagRow(view->height());
    EXPECT_NE(At({x + 5, y0 + 4}), kTagColour);
    frame_->macros().RunMacro(false, 10);  // F10 "Mark": <BOOKMARK>
    QApplication::processEvents();
    EXPECT_EQ(At({x + 5, y0 + 4}), kTagColour);
    EXPECT_EQ(At({x - 5, y0 + 12}), kTagColour);
    EXPECT_EQ(At({x - 4, y0}), QColor(Qt::white)) << "outlined in white";
    // "Bookmarks" off hides the tags; the bookmark stays.
    frame_->Perform(CommandId::Bookmarks);
    EXPECT_NE(At({x + 5, y0 + 4}), kTagColour);
    // Tags are shown again first; otherwise the last check could pass because they are hidden and
    // not because the bookmark is gone.
    frame_->Perform(CommandId::Bookmarks);
    // Mark again at the same place: the bookmark goes.
    frame_->macros().RunMacro(false, 10);
    EXPECT_NE(At({x + 5, y0 + 4}), kTagColour);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(WaterfallCommandsTest, CtrlClickAddsATagAndClickingTheTagTunesToIt) {
    Open();
    CSpectrumView* view = frame_->spectrumView();
    const int y0 = BookmarkTagRow(view->height());
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(400, 40));
    // A reference to the live table, so the later count sees the removal.
    const BookmarkTable& t = frame_->logic().Commands().Bookmarks();
    ASSERT_EQ(t.Count(), 1);
    // Cut to whole hertz, as the bookmark's frequency is expected to be.
    const int hz = static_cast<int>(view->CurrentSpan().ColumnToFreq(400));
    // The first bookmark added by a click is found at index 9, not at index 0.
    EXPECT_EQ(t.Slots()[9].frequency, hz);
    EXPECT_NEAR(frame_->ChannelFrequency(0), 1000.0, 0.01) << "Ctrl does not tune";
    // The click is one column to the side but still on the tag. It must tune to the bookmark's own
    // frequency and not to that of column 401.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(401, y0 + 8));
    EXPECT_DOUBLE_EQ(frame_->ChannelFrequency(0), hz);
    // Ctrl+click on the tag removes it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(400, y0 + 8));
    EXPECT_EQ(t.Count(), 0);
}

// Opens the colour dialog twice with the same edit, first without Apply and then with it, and
// compares the colour of newly added silent lines.
TEST_F(WaterfallCommandsTest, SpectrumColoursApplyChangesTheWaterfall) {
    // The fixed level mapping: silence is the palette's first entry.
    std::ofstream(dir_ / "Varkona.ini", std::ios::app)
        << "[Window]\nWaterfallAutoLevel=0\nWaterfallRefLevel=-82\nWaterfallRange=80\n";
    // Captured by reference, so the test can change what the handler does between the two runs.
    bool closeWithoutApply = false;
    Open([&](QDialog& d) {
        auto* p = qobject_cast<PaletteDialog*>(&d);
        if (p == nullptr) {
            return false;
        }
        // Both runs start from the default points, so nothing is left over from the first.
        p->RestoreDefaults();
        // The red part is in the lowest byte and the blue part in the highest, so 0xff0000 is
        // blue. In decimal it is 16711680, the number looked for in the settings file below.
        p->SetPoint(0, 0xff0000);  // blue for silence
        if (!closeWithoutApply) {
            p->Apply();
        }
        // The dialog is not accepted even after Apply, so the new colour must come from Apply
        // alone.
        return false;
    });
    CSpectrumView* view = frame_->spectrumView();
    std::vector<float> quiet(1024, 0.0f);
    // Adds a line for each reading, because the check is about the colour given to new data.
    // currentRow then points at that line.
    auto newest = [&] {
        view->AddLine(quiet.data(), static_cast<int>(quiet.size()));
        return view->waterfall().pixelColor(100, view->currentRow());
    };
    EXPECT_EQ(newest(), QColor(0, 0, 0));
    closeWithoutApply = true;
    frame_->Perform(CommandId::WaterfallColours);
    EXPECT_EQ(newest(), QColor(0, 0, 0)) << "Close without Apply changes nothing";
    closeWithoutApply = false;
    frame_->Perform(CommandId::WaterfallColours);
    EXPECT_EQ(newest(), QColor(0, 0, 255));
    // Read while the window is still open, so the value cannot come from a save on closing.
    std::ifstream in(dir_ / "Varkona.ini");
    const std::string ini((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(ini.find("PAL0=16711680"), std::string::npos) << "stored at once";
}

TEST_F(WaterfallCommandsTest, PaletteDialogLoadsShippedFilesAndRefusesBrokenOnes) {
    Open();
    std::vector<QString> warnings;
    // Warnings are collected in a list through the callback, so their text can be checked.
    PaletteDialog dlg(WaterfallPalette::DefaultPoints(), QString(),
                      [&](const QString& w) { warnings.push_back(w); });
    const QString good = QStringLiteral(VARKONA_PALETTE_DIR "/high-contrast.pal");
    ASSERT_TRUE(dlg.LoadFrom(good));
    EXPECT_EQ(dlg.Points()[8], 0xffffff);
    const auto saved = dir_ / "mine.pal";
    ASSERT_TRUE(dlg.SaveTo(QString::fromStdString(saved.string())));
    // The first line is well formed and the second is not. Had the file been taken in line by
    // line, point 0 would now hold 1;2;3 and the check for 0 below would fail.
    std::ofstream(dir_ / "bad.pal") << "  1;  2;  3\nnot a colour\n";
    const QString bad = QString::fromStdString((dir_ / "bad.pal").string());
    EXPECT_FALSE(dlg.LoadFrom(bad));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], QStringLiteral("Wrong format of ") + bad);
    EXPECT_EQ(dlg.Points()[0], 0) << "the points stay as they were";
    // The directory does not exist, so the file cannot be created and SaveTo must fail with a
    // warning.
    EXPECT_FALSE(dlg.SaveTo(QStringLiteral("/nonexistent/dir/x.pal")));
    EXPECT_TRUE(warnings.back().startsWith(QStringLiteral("Cannot create ")));
}

TEST_F(WaterfallCommandsTest, ScanPropertiesStoreOnOk) {
    Open([](QDialog& d) {
        if (auto* s = qobject_cast<ScanPropertiesDialog*>(&d)) {
            // The dialog's controls are found by object name, so those names must stay as they
            // are.
            auto* once = s->findChild<QAbstractButton*>(QStringLiteral("scanType0"));
            once->click();
            // Choosing this scan type must grey out the dwell field at once.
            EXPECT_FALSE(s->findChild<QWidget*>(QStringLiteral("dwell"))->isEnabled());
            s->Store();
            return true;
        }
        return false;
    });
    // The setting must start at something other than 0, or the change to 0 could not be seen.
    EXPECT_EQ(frame_->logic().Settings().scanType, 1);
    frame_->Perform(CommandId::ScanProperties);
    EXPECT_EQ(frame_->logic().Settings().scanType, 0);
}

TEST_F(WaterfallCommandsTest, OldPhaseScopeShowsTheFloatingTuningIndicatorBar) {
    // Opened without append, this replaces the file from SetUp, so the station and sound lines are
    // repeated. The temporary stream closes at the end of the statement, before the window reads
    // the file.
    std::ofstream(dir_ / "Varkona.ini")
        << "[Station]\nCall=VK0TST\n[Sound]\nLastFq=1000\n[Misc]\nOldPhaseScope=1\n";
    Open();
    TuningIndicatorBar* bar = frame_->tuningBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isFloating());
    EXPECT_EQ(frame_->WaterfallScope(), nullptr) << "no second scope in the waterfall";
    for (int i = 0; i < 8; ++i) {
        frame_->ScopeValue(0, 0, 800);           // channel A: a clean BPSK idle symbol
        frame_->ScopeValue(1, 0x40000000, 800);  // channel B does not transmit
    }
    QWidget* circle = bar->Circle();
    const QImage shot = circle->grab().toImage();
    // The disc: odd diameter, centred in the area.
    int d = std::min(circle->width(), circle->height());
    // An odd diameter has a true middle pixel. For an area 100 wide and 120 high, d becomes 99 and
    // the centre is (0 + 49, 10 + 49) = (49, 59).
    if (d % 2 == 0) {
        --d;
    }
    const QPoint centre((circle->width() - d) / 2 + d / 2, (circle->height() - d) / 2 + d / 2);
    const int r = bar->Scope().Radius();
    // Keeps the probes at half the radius well away from the centre pixel.
    ASSERT_GT(r, 10);

    // Rows count downwards, so this point is above the centre. Green here and black to the right
    // mean the trace stands upright.
    EXPECT_EQ(shot.pixelColor(centre + QPoint(0, -r / 2)), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(centre + QPoint(r / 2, 0)), QColor(0, 0, 0));
    CursorMeasurement m;
    m.signalToNoise = 25.4f;
    frame_->CursorMeasured(m);
    // The bar holds whole decibels: 25.4 becomes 25.
    EXPECT_EQ(bar->SignalToNoise(), 25);
    // "Phase scope" hides and shows the bar; its check follows.
    frame_->Perform(CommandId::PhaseScope);
    EXPECT_FALSE(bar->isVisible());
    frame_->Perform(CommandId::PhaseScope);
    EXPECT_TRUE(bar->isVisible());
    frame_->UpdateCommandStates();
    // The check belongs to the TuningIndicatorBar command, although PhaseScope was the one
    // performed; both follow the same bar.
    EXPECT_TRUE(frame_->action(CommandId::TuningIndicatorBar)->isChecked());
}

}  // namespace
}  // namespace varkona
