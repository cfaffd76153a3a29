#include <QApplication>
#include <QDockWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "app/ui/BookmarkListWindow.h"
#include "app/ui/CMainFrame.h"
#include "banddecoder/ui/BandActivityPanel.h"
#include "modem/ModemEngine.h"
#include "spectrum/BookmarkTable.h"
#include "spectrum/ui/CSpectrumView.h"
#include "support/MainWindowHarness.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

namespace varkona {
namespace {

class WindowLayoutTest : public test::MainWindowFixture {
protected:
    static int Lines(const QTextEdit* view) {
        return view->viewport()->height() / view->fontMetrics().lineSpacing();
    }
};

// From a netbook screen up: the receive and transmit panes keep lines to read
// and type in (the band activity panel and the waterfall give way), and the
// waterfall's controls stay whole - in single and dual channel mode, with a
// waterfall height stored at a larger size.
TEST_F(WindowLayoutTest, PanesStayUsableWithTheBandPanelOpen) {
    struct Case {
        QSize size;
        bool dual;
        int rxLines;  // each receive pane at least
    };
    for (const Case& c :
         {Case{{1024, 600}, false, 5}, Case{{1024, 600}, true, 2}, Case{{1366, 768}, false, 6},
          Case{{1366, 768}, true, 3}, Case{{1920, 1080}, true, 3}}) {
        SCOPED_TRACE(std::to_string(c.size.width()) + (c.dual ? " dual" : " single"));
        WriteIni(std::string("[Station]\nCall=VK0TST\n[Window]\nSpectrumHeight=300\n[Misc]\n"
                             "SecondRxChannel=") +
                 (c.dual ? "1" : "0") + "\n");
        OpenWindow(nullptr, {}, c.size);
        auto* panel = frame_->findChild<BandActivityPanel*>();
        ASSERT_NE(panel, nullptr);
        panel->toggleViewAction()->trigger();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        ASSERT_TRUE(panel->isVisible());
        EXPECT_LE(panel->height(), c.size.height() * 0.3 + 1);

        EXPECT_GE(Lines(frame_->rxView(0)), c.rxLines);
        if (c.dual) {
            EXPECT_GE(Lines(frame_->rxView(1)), c.rxLines);
        }
        EXPECT_GE(Lines(frame_->kbdView()), 1);
        auto* controls = frame_->findChild<QWidget*>("WaterfallControls");
        ASSERT_NE(controls, nullptr);
        EXPECT_GE(controls->height(), controls->minimumSizeHint().height());
        for (QWidget* w : controls->findChildren<QWidget*>()) {
            if (w->isVisible()) {
                EXPECT_LE(w->mapTo(controls, QPoint(0, w->height())).y(), controls->height())
                    << w->metaObject()->className();
            }
        }
        EXPECT_GE(frame_->spectrumView()->height(), 25);
        CloseWindow();
    }
}

TEST_F(WindowLayoutTest, BookmarkListTunesAndDeletes) {
    OpenWindow();
    BookmarkTable& marks = frame_->logic().Commands().Bookmarks();
    marks.AddBookmark(1500);
    marks.AddBookmark(800);

    QAction* open = frame_->findChild<QAction*>("BookmarkListAction");
    ASSERT_NE(open, nullptr);
    open->trigger();
    auto* list = frame_->findChild<BookmarkListWindow*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    QTableWidget* table = list->Table();
    ASSERT_EQ(table->rowCount(), 2);
    // By frequency, with the tag each shows on the waterfall.
    EXPECT_EQ(table->item(0, 0)->text(), "1");
    EXPECT_EQ(table->item(0, 1)->text(), "800");
    EXPECT_EQ(table->item(1, 0)->text(), "0");
    EXPECT_EQ(table->item(1, 1)->text(), "1500");

    // A double click tunes channel A there.
    const QRect cell = table->visualItemRect(table->item(1, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_NEAR(frame_->logic().Modem().Channel(0).channelFrequency, 1500.0, 0.5);

    // Delete takes the chosen one away, from the list and the waterfall, for good.
    table->selectRow(0);
    QTest::mouseClick(list->DeleteButton(), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "1500");
    EXPECT_EQ(marks.Count(), 1);
    // One added on the waterfall meanwhile shows up.
    marks.AddBookmark(2100);
    list->Refresh();
    EXPECT_EQ(table->rowCount(), 2);
    CloseWindow();

    OpenWindow();
    EXPECT_EQ(frame_->logic().Commands().Bookmarks().Count(), 2);
    EXPECT_LT(frame_->logic().Commands().Bookmarks().Near(800), 0);
}

}  // namespace
}  // namespace varkona
