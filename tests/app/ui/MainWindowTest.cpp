#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSplashScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "app/ui/BandDialog.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/MarkersDialog.h"
#include "app/ui/ReceivePrinter.h"
#include "audio/devices/FileSoundDevice.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "modem/ModemEngine.h"
#include "spectrum/WaterfallSpan.h"
#include "spectrum/ui/CSpectrumView.h"
#include "support/FakeSoundDevice.h"
#include "support/FrameHarness.h"
#include "support/MainWindowHarness.h"
#include "support/PskTestSignal.h"
#include "support/QtTestApp.h"
#include "textwin/ui/CKbdBufferView.h"
#include "textwin/ui/CRxView.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

constexpr double kHzPerBin = 11025 / 2048.0;

class MainWindowTest : public test::MainWindowFixture {
protected:
    void SetUp() override { WriteIni("[Station]\nCall=VK0TST\n"); }
    void Open(std::unique_ptr<SoundDevice> device = nullptr) { OpenWindow(std::move(device)); }

    // Paints waterfall lines of tones at the given bins until the history holds them.
    void ShowTones(std::initializer_list<int> bins) {
        SpectrumAnalyser& a = frame_->logic().Analyser();
        std::vector<std::int16_t> block(512);
        for (int line = 0; line < 8; ++line) {
            while (!a.FrameReady()) {
                for (auto& s : block) {
                    double v = 0;
                    for (int b : bins) {
                        v += 6000 * std::sin(2 * M_PI * b * n_ / 2048.0);
                    }
                    s = static_cast<std::int16_t>(v);
                    ++n_;
                }
                a.Collect(block);
            }
            frame_->logic().SpectrumStep();  // as a full frame from the sound card does
        }
    }

    QPoint Column(int x) const { return {x, frame_->spectrumView()->height() / 2 + 10}; }
    // The point on the waterfall that shows a frequency at the present span.
    QPoint At(double hz) const {
        return Column(frame_->spectrumView()->CurrentSpan().FreqToColumn(hz));
    }

    // Paints waterfall lines of an idle BPSK31 signal (two tones 31.25 Hz apart)
    // in seeded noise until the history holds them.
    void ShowIdleSignal(double centreHz) {
        SpectrumAnalyser& a = frame_->logic().Analyser();
        std::vector<std::int16_t> block(512);
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 300.0);
        for (int line = 0; line < 8; ++line) {
            while (!a.FrameReady()) {
                for (auto& s : block) {
                    const double t = n_ / 11025.0;
                    const double v = 1500 * std::cos(2 * M_PI * (centreHz - 15.625) * t) +
                                     1200 * std::cos(2 * M_PI * (centreHz + 15.625) * t) +
                                     noise(rng);
                    s = static_cast<std::int16_t>(v);
                    ++n_;
                }
                a.Collect(block);
            }
            frame_->logic().SpectrumStep();
        }
    }

    long n_ = 0;
};

TEST_F(MainWindowTest, ClicksOnTheWaterfallTuneChannels) {
    Open();
    ShowTones({300, 500});
    CSpectrumView* w = frame_->spectrumView();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, At(302 * kHzPerBin));
    EXPECT_NEAR(frame_->ChannelFrequency(0) / kHzPerBin, 300.0, 0.3);  // snapped
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, At(400 * kHzPerBin));
    // Nothing near: the clicked column's frequency.
    EXPECT_NEAR(frame_->ChannelFrequency(0), 400 * kHzPerBin, w->CurrentSpan().hzPerColumn() / 2);

    frame_->Perform(CommandId::DualChannel);
    ASSERT_TRUE(frame_->DualChannel());
    const double a = frame_->ChannelFrequency(0);
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, At(498 * kHzPerBin));
    EXPECT_NEAR(frame_->ChannelFrequency(1) / kHzPerBin, 500.0, 0.3);
    EXPECT_DOUBLE_EQ(frame_->ChannelFrequency(0), a);
    EXPECT_TRUE(messages_.empty());
}

// The waterfall fills its pane at every span, and a click at the column that
// shows 1500 Hz tunes 1500 Hz (to half a column) whatever the span.
TEST_F(MainWindowTest, WaterfallFillsTheWidthAndClicksMapExactlyAtEverySpan) {
    Open();
    frame_->resize(1400, 800);
    QApplication::processEvents();
    CSpectrumView* w = frame_->spectrumView();
    QComboBox* span = frame_->spanBox();
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->currentIndex(), 0);  // the whole band by default
    EXPECT_GT(w->width(), frame_->width() * 8 / 10);
    frame_->SetChannelFrequency(0, 1450.0, TuneTarget::Both, false);
    struct Case {
        int index;
        double low, high;  // the band shown, Hz
    };
    const double nyquist = 11025 / 2.0;
    const Case cases[] = {
        {0, 0, nyquist},
        {1, 0, 3000},
        {2, 1450 - nyquist / 4, 1450 + nyquist / 4},
        {3, 1450 - nyquist / 8, 1450 + nyquist / 8},
        {4, -kHzPerBin / 2, (w->width() - 0.5) * kHzPerBin},
    };
    for (const Case& c : cases) {
        // A zoomed span centres on the transmit frequency when it is chosen.
        frame_->SetChannelFrequency(0, 1450.0, TuneTarget::Both, false);
        span->setCurrentIndex(c.index);
        QApplication::processEvents();
        const WaterfallSpan s = w->CurrentSpan();
        EXPECT_EQ(s.width(), w->width()) << c.index;
        EXPECT_NEAR(s.lowHz(), c.low, 0.01) << c.index;
        EXPECT_NEAR(s.highHz(), c.high, 0.01) << c.index;
        // A new row covers every column of the pane that shows the band.
        ShowTones({});
        const QImage& img = w->waterfall();
        EXPECT_EQ(img.width(), w->width());
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, At(1500.0));
        EXPECT_NEAR(frame_->ChannelFrequency(0), 1500.0, s.hzPerColumn() / 2) << c.index;
        for (int x : {0, w->width() / 3, w->width() - 1}) {
            EXPECT_EQ(s.FreqToColumn(s.ColumnToFreq(x)), x) << c.index;
        }
    }
    // The choice is kept for the next start.
    span->setCurrentIndex(3);
    frame_->close();
    frame_.reset();
    Open();
    EXPECT_EQ(frame_->spanBox()->currentIndex(), 3);
    EXPECT_EQ(frame_->spectrumView()->spanKind(), SpanKind::Zoom4);
}

// A click beside an idle BPSK31 signal, at any zoom, lands on its centre and
// never on one of its two tones.
TEST_F(MainWindowTest, ClickBesideAnIdleSignalLandsOnItsCentre) {
    Open();
    frame_->resize(1200, 700);
    QApplication::processEvents();
    ShowIdleSignal(1500.0);
    CSpectrumView* w = frame_->spectrumView();
    for (int index : {0, 2, 3}) {
        frame_->spanBox()->setCurrentIndex(index);
        for (int offset = -14; offset <= 14; ++offset) {
            frame_->SetChannelFrequency(0, 1500.0, TuneTarget::Both, false);
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, At(1500.0 + offset));
            EXPECT_NEAR(frame_->ChannelFrequency(0), 1500.0, 2.0)
                << "span " << index << ", clicked " << offset << " Hz off";
        }
    }
}

TEST_F(MainWindowTest, SeekMovesToTheNextSignal) {
    Open();
    ShowTones({300, 500});
    frame_->SetChannelFrequency(0, 350 * kHzPerBin, TuneTarget::Both, false);
    frame_->Perform(CommandId::SeekRight);
    EXPECT_TRUE(frame_->Seeking());
    frame_->logic().SpectrumStep();  // the next spectrum line steps the seek
    EXPECT_FALSE(frame_->Seeking());
    EXPECT_NEAR(frame_->ChannelFrequency(0) / kHzPerBin, 500.0, 0.3);
    frame_->Perform(CommandId::SeekLeft);
    frame_->logic().SpectrumStep();
    EXPECT_NEAR(frame_->ChannelFrequency(0) / kHzPerBin, 300.0, 0.3);
}

// Words taken from the receive view land in the log bar's contact and its fields.
TEST_F(MainWindowTest, CapturedWordsFillTheLogBar) {
    Open();
    ASSERT_NE(frame_->logbook(), nullptr);
    CRxView* rx = frame_->rxView(0);
    rx->setPlainText("VK0ABC de VK0XYZ name Ann qth Hobart");
    auto select = [rx](const QString& word) {
        QTextCursor cur(rx->document());
        const int at = rx->toPlainText().indexOf(word);
        cur.setPosition(at);
        cur.setPosition(at + static_cast<int>(word.size()), QTextCursor::KeepAnchor);
        rx->setTextCursor(cur);
    };
    select("VK0XYZ");
    rx->CaptureSelection(QsoField::Call);
    select("Ann");
    rx->CaptureSelection(QsoField::Name);
    select("Hobart");
    rx->CaptureSelection(QsoField::Qth);

    CurrentQso& qso = frame_->logbook()->Qso();
    EXPECT_EQ(qso.call, "VK0XYZ");
    EXPECT_EQ(qso.name, "Ann");
    EXPECT_EQ(qso.qth, "Hobart");
    CLogBar* bar = frame_->logbook()->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Edit(CLogBar::CallField)->text(), "VK0XYZ");
    EXPECT_EQ(bar->Edit(CLogBar::NameField)->text(), "Ann");
    EXPECT_TRUE(frame_->logbook()->SaveAction()->isEnabled());
}

// A name received with an accented letter (one byte on the air) is captured
// by a double click as the name, in UTF-8 like all the log's text.
TEST_F(MainWindowTest, CapturedAccentedNameReachesTheLogBarAsUtf8) {
    Open();
    CRxView* rx = frame_->rxView(0);
    for (char c : std::string("name J\xFCrgen qth Wien ")) {
        frame_->AppendToView(0, static_cast<std::uint8_t>(c));
    }
    QTextCursor cur(rx->document());
    cur.setPosition(static_cast<int>(rx->toPlainText().indexOf("rgen")));
    QTest::mouseDClick(rx->viewport(), Qt::LeftButton, Qt::NoModifier,
                       rx->cursorRect(cur).center());
    EXPECT_EQ(frame_->logbook()->Qso().name, "J\xC3\xBCrgen");
    EXPECT_EQ(frame_->logbook()->Bar()->Edit(CLogBar::NameField)->text(),
              QString::fromUtf8("J\xC3\xBCrgen"));
}

// At every width the window allows, the log bar shows each label, field and
// button whole: nothing overlaps, nothing is cut off, no word is clipped.
TEST_F(MainWindowTest, LogBarLaysOutCleanlyAtEveryWidth) {
    Open();
    CLogBar* bar = frame_->logbook()->Bar();
    ASSERT_NE(bar, nullptr);
    auto* dock = qobject_cast<QToolBar*>(bar->parentWidget());
    ASSERT_NE(dock, nullptr);
    // The window's minimum, the width it used to open at, the first-start
    // width on this screen, and wide windows.
    const int widths[] = {frame_->minimumWidth(), 638, 800, 1024, 1366, 1920};
    for (const int asked : widths) {
        frame_->resize(asked, 700);
        for (int i = 0; i < 4; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        const int width = frame_->width();
        SCOPED_TRACE("window width " + std::to_string(width));
        ASSERT_TRUE(bar->isVisibleTo(frame_.get()));
        // The tool bar holds the whole bar: every row is shown.
        const QRect barRect(bar->mapTo(frame_.get(), QPoint(0, 0)), bar->size());
        const QRect dockRect(dock->mapTo(frame_.get(), QPoint(0, 0)), dock->size());
        EXPECT_TRUE(dockRect.contains(barRect)) << "bar " << barRect.height() << " px high in a "
                                                << dockRect.height() << " px tool bar";
        EXPECT_GE(bar->height(), bar->heightForWidth(bar->width()));
        EXPECT_LE(barRect.right(), frame_->rect().right());

        std::vector<std::pair<QWidget*, QRect>> parts;
        for (QWidget* w : bar->findChildren<QWidget*>()) {
            const bool leaf = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
                              qobject_cast<QComboBox*>(w) || qobject_cast<QToolButton*>(w);
            if (!leaf || !w->isVisibleTo(bar)) {
                continue;
            }
            const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
            const std::string name = w->metaObject()->className() + std::string(" ") +
                                     w->property("text").toString().toStdString() + " " +
                                     w->objectName().toStdString();
            EXPECT_TRUE(bar->rect().contains(r)) << name << " lies outside the bar";
            if (qobject_cast<QLineEdit*>(w)) {
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
            } else {
                // Labels, the band list and the buttons: their whole text.
                EXPECT_GE(w->width(), w->sizeHint().width()) << name << " is cut";
            }
            for (const auto& [other, otherRect] : parts) {
                EXPECT_FALSE(r.intersects(otherRect))
                    << name << " overlaps " << other->metaObject()->className() << " "
                    << other->property("text").toString().toStdString();
            }
            parts.emplace_back(w, r);
        }
        // Six fields and the time on with their labels, the band list with
        // its label, the mark and three buttons.
        EXPECT_EQ(parts.size(), 20u);
    }
    // Wide enough, everything fits in one row.
    EXPECT_EQ(bar->Rows(), 1);
}

// "*" shows only while the bar holds something not yet saved.
TEST_F(MainWindowTest, LogBarMarksOnlyUnsavedContacts) {
    Open();  // the start applied the mode and touched the empty contact
    CLogBar* bar = frame_->logbook()->Bar();
    EXPECT_EQ(bar->UnsavedMark()->text(), " ");
    frame_->action(CommandId::Bpsk63)->trigger();  // touches the contact again
    EXPECT_EQ(bar->UnsavedMark()->text(), " ");
    QTest::keyClicks(bar->Edit(CLogBar::CallField), "vk0abc");
    EXPECT_EQ(bar->UnsavedMark()->text(), "*");
    bar->SaveButton()->click();
    EXPECT_EQ(bar->UnsavedMark()->text(), " ");
    QTest::keyClicks(bar->Edit(CLogBar::NotesField), "tnx");
    EXPECT_EQ(bar->UnsavedMark()->text(), "*");
    bar->ClearButton()->click();
    EXPECT_EQ(bar->UnsavedMark()->text(), " ");
}

TEST_F(MainWindowTest, SearchInLogStartsFromTheSelectedWord) {
    Open();
    CRxView* rx = frame_->rxView(0);
    rx->setPlainText("cq de VK0XYZ pse k");
    QTextCursor cur(rx->document());
    cur.setPosition(6);
    cur.setPosition(12, QTextCursor::KeepAnchor);
    rx->setTextCursor(cur);
    QMenu menu;
    rx->PopulateContextMenu(menu);
    QAction* search = nullptr;
    for (QAction* a : menu.actions()) {
        if (a->text() == "&Search in log...") {
            search = a;
        }
    }
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->isEnabled());
    QString asked;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* edit = dlg->findChild<QLineEdit*>()) {
                asked = edit->text();
            }
            dlg->reject();
        }
    });
    search->trigger();
    EXPECT_EQ(asked, "VK0XYZ");
}

TEST_F(MainWindowTest, ReceiveViewShowsARecording) {
    std::ofstream(ini_) << "[Station]\nCall=VK0TST\n[Sound]\nLastFq=1000\n";
    Open(std::make_unique<FileSoundDevice>(
        FileSoundDevice::Options{std::string(VARKONA_TEST_DATA) + "/cq1000.wav", "", false}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (frame_->rxView(0)->toPlainText().indexOf("VK0TST") < 0 &&
           std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(frame_->rxView(0)->toPlainText().contains("CQ de VK0TST"))
        << frame_->rxView(0)->toPlainText().toStdString();
}

TEST_F(MainWindowTest, TypingFeedsTheTransmitterInBothStyles) {
    Open();
    CKbdBufferView* kbd = frame_->kbdView();
    auto drain = [&] {
        std::string s;
        while (auto c = frame_->NextCharacter()) {
            s.push_back(static_cast<char>(*c));
        }
        return s;
    };
    kbd->setFocus();
    QTest::keyClicks(kbd, "ab");
    QTest::keyClick(kbd, Qt::Key_Backspace);
    QTest::keyClicks(kbd, "c");
    frame_->Perform(CommandId::InsertEnd);
    EXPECT_EQ(drain(), "ac\xae\r");

    frame_->Perform(CommandId::UnderlineSent);  // underline style, view cleared
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::UnderlineSent)->isChecked());
    EXPECT_TRUE(kbd->toPlainText().isEmpty());
    QTest::keyClicks(kbd, "de");
    EXPECT_EQ(drain(), "de");
    QTest::keyClick(kbd, Qt::Key_Backspace);
    QTest::keyClicks(kbd, "x");
    EXPECT_EQ(drain(), "\bx");
    EXPECT_EQ(kbd->toPlainText(), "dx");
}

// Queue style: the typed text still waiting is marked, and the
// mark shrinks as the real transmitter sends through the sound card.
TEST_F(MainWindowTest, QueueStyleMarksTheTextTheTransmitterHasNotSentYet) {
    auto owned = test::HandDevice(true);
    test::FakeSoundDevice* device = owned.get();
    Open(std::move(owned));
    CKbdBufferView* kbd = frame_->kbdView();
    ASSERT_FALSE(kbd->underlineStyle());
    kbd->setFocus();
    QTest::keyClicks(kbd, "cq cq de vk0tst");
    auto waiting = [&] {
        const auto [first, last] = kbd->waitingRange();
        return kbd->toPlainText().mid(first, last - first);
    };
    EXPECT_EQ(waiting(), "cq cq de vk0tst");
    ASSERT_EQ(kbd->extraSelections().size(), 1);
    const QColor base = kbd->palette().color(QPalette::Base);
    EXPECT_NE(kbd->extraSelections()[0].format.background().color(), base);

    frame_->Perform(CommandId::Tx);
    ASSERT_EQ(frame_->SoundState(), SoundState::Transmit);
    // Play out until a few characters have left the queue.
    for (int buffer = 0; buffer < 200 && waiting().size() > 10; ++buffer) {
        device->PlayOut(kPlaybackBlockSamples);
        QApplication::processEvents();
    }
    const QString left = waiting();
    ASSERT_LE(left.size(), 10);
    ASSERT_GT(left.size(), 0);
    EXPECT_TRUE(QString("cq cq de vk0tst").endsWith(left)) << left.toStdString();
    EXPECT_EQ(kbd->toPlainText(), "cq cq de vk0tst");  // nothing typed is lost
    ASSERT_EQ(kbd->extraSelections().size(), 1);
    EXPECT_EQ(kbd->extraSelections()[0].cursor.selectionStart(), kbd->waitingRange().first);

    // Typing on joins the mark; erasing takes only waiting text back.
    QTest::keyClicks(kbd, " k");
    QTest::keyClick(kbd, Qt::Key_Backspace);
    EXPECT_EQ(waiting(), left + " ");

    // The old plain display, from the View menu.
    frame_->UpdateCommandStates();
    QAction* mark = frame_->action(CommandId::MarkUnsent);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isChecked());
    mark->trigger();
    EXPECT_TRUE(kbd->extraSelections().isEmpty());
    EXPECT_FALSE(frame_->logic().Settings().markUnsent);
    frame_->Perform(CommandId::Rx);
}

// Received text is read-only: what is typed in a receive pane goes to the
// transmit pane and the text received stays as it was.
TEST_F(MainWindowTest, TypingInAReceivePaneReachesTheTransmitPane) {
    Open();
    QApplication::setActiveWindow(frame_.get());
    CRxView* rx = frame_->rxView(0);
    CKbdBufferView* kbd = frame_->kbdView();
    frame_->AppendToView(0, 'C');
    frame_->AppendToView(0, 'Q');
    QTest::mouseClick(rx->viewport(), Qt::LeftButton);
    ASSERT_TRUE(rx->hasFocus());
    QTest::keyClicks(rx, "de");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(rx->toPlainText(), "CQ");
    EXPECT_EQ(kbd->toPlainText(), "dx");
    EXPECT_TRUE(kbd->hasFocus());
    std::string sent;
    while (auto c = frame_->NextCharacter()) {
        sent.push_back(static_cast<char>(*c));
    }
    EXPECT_EQ(sent, "dx");

    // Tab moves on; it never lands in the received text.
    QTest::mouseClick(rx->viewport(), Qt::LeftButton);
    QTest::keyClick(rx, Qt::Key_Tab);
    EXPECT_EQ(rx->toPlainText(), "CQ");
    // Selecting and copying still work.
    rx->selectAll();
    QTest::keyClick(rx, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(rx->toPlainText(), "CQ");
}

TEST_F(MainWindowTest, ModeItemsFollowTheRules) {
    Open();
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::Bpsk31)->isChecked());
    EXPECT_FALSE(frame_->action(CommandId::Inverted)->isEnabled());
    frame_->Perform(CommandId::Qpsk31);
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->action(CommandId::Bpsk31)->isChecked());
    EXPECT_TRUE(frame_->action(CommandId::Qpsk31)->isChecked());
    EXPECT_TRUE(frame_->action(CommandId::Inverted)->isEnabled());
    frame_->Perform(CommandId::Inverted);
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::Inverted)->isChecked());

    // Single and dual channel items share one toggle.
    EXPECT_TRUE(frame_->action(CommandId::SingleChannel)->isChecked());
    EXPECT_FALSE(frame_->action(CommandId::TransmitB)->isEnabled());
    frame_->Perform(CommandId::SingleChannel);
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::DualChannel)->isChecked());
    EXPECT_TRUE(frame_->rxView(1)->isVisible());
    EXPECT_TRUE(frame_->action(CommandId::TransmitA)->isChecked());
    frame_->Perform(CommandId::TransmitB);
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::TransmitB)->isChecked());
}

TEST_F(MainWindowTest, DefaultPaneHeightsAreTheSettings) {
    std::ofstream(ini_) << "[Station]\nCall=VK0TST\n[Window]\nSpectrumHeight=130\n";
    Open();
    EXPECT_EQ(frame_->kbdView()->height(), 40);        // "TxPaneHeight"
    EXPECT_EQ(frame_->spectrumView()->height(), 130);  // "SpectrumHeight"
    CloseWindow();
    // A height below the waterfall's controls would cut them: they decide.
    std::ofstream(ini_) << "[Station]\nCall=VK0TST\n[Window]\nSpectrumHeight=30\n";
    Open();
    auto* controls = frame_->findChild<QWidget*>("WaterfallControls");
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(frame_->spectrumView()->height(), controls->minimumSizeHint().height());
}

// Without a stored height the waterfall takes about a third of the panes'
// height, whatever the window's size and the bars around the panes.
TEST_F(MainWindowTest, WaterfallStartsAtAThirdOfTheWindow) {
    for (const QSize size : {QSize(800, 600), QSize(1366, 738), QSize(1024, 700)}) {
        OpenWindow(nullptr, {}, size);
        QApplication::processEvents();
        const int h = frame_->spectrumView()->height();
        const int total = frame_->splitter(1)->height();
        EXPECT_NEAR(h, total / 3.0, 3) << h << " of " << total << " at " << size.width();
        EXPECT_EQ(frame_->kbdView()->height(), 40);  // the transmit pane keeps its height
        CloseWindow();
        std::filesystem::remove(ini_);  // the next size starts afresh
        WriteIni("[Station]\nCall=VK0TST\n");
    }

    // A taller window keeps the share until the operator drags the waterfall's
    // edge; from then on the height is the operator's.
    OpenWindow(nullptr, {}, QSize(800, 600));
    frame_->resize(800, 800);
    QApplication::processEvents();
    QSplitter* s1 = frame_->splitter(1);
    const int third = frame_->spectrumView()->height();
    EXPECT_NEAR(third, s1->height() / 3.0, 3);
    QSplitterHandle* handle = s1->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from - QPoint(0, 40);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* e : {&press, &move, &release}) {
        QApplication::sendEvent(handle, e);
    }
    const int dragged = frame_->spectrumView()->height();
    EXPECT_NEAR(dragged, third + 40, 2);
    frame_->resize(800, 650);
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), dragged);
}

// Heights the operator sets, in a maximised window too, survive a switch to
// transmit (which lays the panes out again) and a restart.
TEST_F(MainWindowTest, HeightsSurviveTransmitAndRestartWhenMaximised) {
    Open();
    frame_->showMaximized();
    QApplication::processEvents();
    QSplitter* s1 = frame_->splitter(1);
    const int h1 = s1->sizes()[0] + s1->sizes()[1];
    s1->setSizes({h1 - 220, 220});
    QApplication::processEvents();
    ASSERT_EQ(frame_->spectrumView()->height(), 220);
    ShowTones({300});
    const int rows = frame_->spectrumView()->rowsDrawn();
    frame_->RecalcLayout();  // as the switch to transmit does
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), 220);
    // Dragging the splitter keeps the rows drawn so far.
    s1->setSizes({h1 - 260, 260});
    QApplication::processEvents();
    const QImage& img = frame_->spectrumView()->waterfall();
    const int traceColumn = frame_->spectrumView()->CurrentSpan().FreqToColumn(300 * kHzPerBin);
    EXPECT_NE(img.pixelColor(traceColumn, 0), QColor(Qt::black));
    EXPECT_EQ(frame_->spectrumView()->rowsDrawn(), rows);
    frame_->close();
    frame_.reset();

    Open();
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), 260);
}

TEST_F(MainWindowTest, PaneHeightsSurviveARestart) {
    Open();
    QSplitter* s1 = frame_->splitter(1);
    QSplitter* s2 = frame_->splitter(2);
    const int h1 = s1->sizes()[0] + s1->sizes()[1];
    s1->setSizes({h1 - 150, 150});
    const int h2 = s2->sizes()[0] + s2->sizes()[1];
    s2->setSizes({h2 - 90, 90});
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), 150);
    EXPECT_EQ(frame_->kbdView()->height(), 90);
    frame_->move(40, 30);
    frame_->close();
    frame_.reset();  // settings written back

    Open();
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), 150);
    EXPECT_EQ(frame_->kbdView()->height(), 90);
    frame_->resize(900, 700);  // extra height goes to the receive panes
    QApplication::processEvents();
    EXPECT_EQ(frame_->spectrumView()->height(), 150);
    EXPECT_EQ(frame_->kbdView()->height(), 90);
}

// Received text is read-only: neither the pane's menu nor the Edit menu
// offers to cut from it or paste into it.
TEST_F(MainWindowTest, ReceivePanesOfferNoCutOrPaste) {
    Open();
    QApplication::setActiveWindow(frame_.get());
    QApplication::clipboard()->setText("clip");
    CRxView* rx = frame_->rxView(0);
    frame_->AppendToView(0, 'C');
    rx->selectAll();
    QMenu menu;
    rx->PopulateContextMenu(menu);
    for (QAction* a : menu.actions()) {
        EXPECT_NE(a->text(), "C&ut");
        EXPECT_NE(a->text(), "&Paste");
    }
    for (const bool inRx : {true, false}) {
        (inRx ? static_cast<QWidget*>(rx) : frame_->kbdView())->setFocus();
        QApplication::processEvents();
        frame_->UpdateCommandStates();
        EXPECT_EQ(frame_->action(CommandId::Cut)->isEnabled(), !inRx);
        EXPECT_EQ(frame_->action(CommandId::Paste)->isEnabled(), !inRx);
    }
}

// "Clear current window" and the Tab keys follow the pane activated last, and
// the Tab keys pass through the log bar while it shows.
TEST_F(MainWindowTest, ActivePaneDrivesClearAndTabKeys) {
    Open();
    QApplication::setActiveWindow(frame_.get());
    CRxView* rx = frame_->rxView(0);
    CKbdBufferView* kbd = frame_->kbdView();
    CLogBar* bar = frame_->logbook()->Bar();
    for (char c : std::string("CQ DE VK0TST")) {
        frame_->AppendToView(0, static_cast<std::uint8_t>(c));
    }
    QTest::keyClicks(kbd, "hello");
    EXPECT_EQ(frame_->activePane(), kbd);

    QTest::mouseClick(rx->viewport(), Qt::LeftButton);
    EXPECT_EQ(frame_->activePane(), rx);
    frame_->Perform(CommandId::ClearCurrent);
    EXPECT_TRUE(rx->toPlainText().isEmpty());
    EXPECT_EQ(frame_->activePane(), kbd);
    EXPECT_EQ(kbd->toPlainText(), "hello");
    // A click on the waterfall makes it the active pane: the transmit view is cleared.
    QTest::mouseClick(frame_->spectrumView(), Qt::LeftButton, Qt::NoModifier, Column(300));
    EXPECT_EQ(frame_->activePane(), frame_->spectrumView());
    frame_->Perform(CommandId::ClearCurrent);
    EXPECT_TRUE(kbd->toPlainText().isEmpty());

    struct Step {
        CommandId command;
        QWidget* pane;   // the active pane afterwards
        QWidget* focus;  // the focused widget afterwards
    };
    // Forward: transmit pane, the log bar, the receive pane, the transmit pane.
    const Step withBar[] = {
        {CommandId::FocusNext, kbd, kbd},  // from the waterfall to the transmit pane
        {CommandId::FocusNext, kbd, bar->Edit(CLogBar::CallField)},
        {CommandId::FocusPrevious, kbd, kbd},
        {CommandId::FocusPrevious, rx, rx},
        {CommandId::FocusPrevious, rx, bar->Edit(CLogBar::NotesField)},
        {CommandId::FocusNext, rx, rx},
        {CommandId::FocusNext, kbd, kbd},
    };
    for (const Step& step : withBar) {
        frame_->Perform(step.command);
        EXPECT_EQ(frame_->activePane(), step.pane) << ToInt(step.command);
        EXPECT_EQ(QApplication::focusWidget(), step.focus) << ToInt(step.command);
    }
    frame_->logbook()->LogBarAction()->trigger();
    ASSERT_FALSE(frame_->logbook()->BarDock()->isVisible());
    const Step withoutBar[] = {
        {CommandId::FocusNext, rx, rx},
        {CommandId::FocusNext, kbd, kbd},
        {CommandId::FocusPrevious, rx, rx},
        {CommandId::FocusPrevious, kbd, kbd},
    };
    for (const Step& step : withoutBar) {
        frame_->Perform(step.command);
        EXPECT_EQ(frame_->activePane(), step.pane) << ToInt(step.command);
        EXPECT_EQ(QApplication::focusWidget(), step.focus) << ToInt(step.command);
    }
}

// Printing lays the receive text out with the window's margins and writes pages.
TEST_F(MainWindowTest, ReceiveTextPrintsWithMargins) {
    const QMarginsF m = ReceivePrinter::PageMargins(QSizeF(210, 297));
    EXPECT_DOUBLE_EQ(m.left(), 21.0);
    EXPECT_DOUBLE_EQ(m.right(), 17.5);
    EXPECT_DOUBLE_EQ(m.top(), 24.75);
    EXPECT_DOUBLE_EQ(m.bottom(), 24.75);

    Open();
    for (int line = 0; line < 200; ++line) {
        for (char c : "RYRYRY de VK0TST line " + std::to_string(line) + "\r\n") {
            frame_->AppendToView(0, static_cast<std::uint8_t>(c));
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const auto pdf = dir_ / "rx.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    ReceivePrinter::PrintDocument(*frame_->rxView(0)->document(), printer);
    const QMarginsF used = printer.pageLayout().margins(QPageLayout::Millimeter);
    EXPECT_NEAR(used.left(), 21.0, 0.1);
    EXPECT_NEAR(used.bottom(), 24.75, 0.1);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    // 200 lines do not fit on one page.
    std::smatch count;
    ASSERT_TRUE(std::regex_search(bytes, count, std::regex("/Count ([0-9]+)")));
    EXPECT_GE(std::stoi(count[1]), 2);
}

// "ShowSplash" shows the start-up picture, which goes away by itself.
TEST_F(MainWindowTest, SplashShowsAndClosesItself) {
    auto splashes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* splash = qobject_cast<QSplashScreen*>(w);
            n += splash != nullptr && w->isVisible() && !splash->pixmap().isNull();
        }
        return n;
    };
    Open();
    EXPECT_EQ(splashes(), 0);
    frame_.reset();
    std::ofstream(ini_) << "[Station]\nCall=VK0TST\n[Window]\nShowSplash=1\n";
    Open();
    EXPECT_EQ(splashes(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(splashes(), 0, 5000);
}

// The band decides the log bar's list, the saved frequency and the scale; the
// band dialog and the band-switch keys change it.
TEST_F(MainWindowTest, BandsFollowTheListTheDialogAndTheSwitchKeys) {
    Open();
    MainSettings& s = frame_->logic().Settings();
    QComboBox* list = frame_->logbook()->Bar()->BandList();
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->currentText(), "20m");

    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(s.bandIndex, 1);
    QTest::keyClicks(frame_->logbook()->Bar()->Edit(CLogBar::CallField), "VK0ABC");
    frame_->logbook()->SaveAction()->trigger();
    std::ifstream logIn(dir_ / "Varkona.log");
    std::string logLine;
    std::getline(logIn, logLine);
    // The 80 m dial (3580 kHz) plus channel A's 1000 Hz audio, upper sideband.
    EXPECT_NE(logLine.find(";3581000;"), std::string::npos) << logLine;

    struct Switch {
        CommandId command;
        int fourband, bandIndex, entries, position;
    };
    const Switch switches[] = {
        {CommandId::FourBandSwitch, 1, 1, 4, 0},  // 80m is one of the four
        {CommandId::TwoBandSwitch, 2, 1, 2, 0},
        {CommandId::TwoBandSwitch, 0, 1, 11, 1},
        {CommandId::FourBandSwitch, 1, 1, 4, 0},
    };
    for (const Switch& sw : switches) {
        frame_->Perform(sw.command);
        EXPECT_EQ(s.fourband, sw.fourband) << ToInt(sw.command);
        EXPECT_EQ(s.bandIndex, sw.bandIndex) << ToInt(sw.command);
        EXPECT_EQ(list->count(), sw.entries) << ToInt(sw.command);
        EXPECT_EQ(list->currentIndex(), sw.position) << ToInt(sw.command);
    }
    s.bandIndex = 2;  // 40m: not offered by the four-band list
    frame_->Perform(CommandId::FourBandSwitch);
    frame_->Perform(CommandId::FourBandSwitch);
    EXPECT_EQ(s.bandIndex, 4);

    frame_->Perform(CommandId::TwoBandSwitch);
    frame_->Perform(CommandId::TwoBandSwitch);
    ASSERT_EQ(s.fourband, 0);
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<BandDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Band properties");
        dlg->StartEdit(3)->setText("10140.5");
        dlg->OptionButton(3, FrequencyMode::LowerSideband)->setChecked(true);
        dlg->ActivateButton(3)->setChecked(true);
        dlg->accept();
        edited = true;
    });
    frame_->Perform(CommandId::Band);
    ASSERT_TRUE(edited);
    EXPECT_EQ(s.bandIndex, 3);
    EXPECT_EQ(frame_->logic().Modem().Settings().frequencyMode, FrequencyMode::LowerSideband);
    EXPECT_DOUBLE_EQ(frame_->BandStartKHz(), 10140.5);
    EXPECT_EQ(frame_->logic().Store().ReadString("Pages", "Fq3", ""), "10140.500000");
    frame_->UpdateCommandStates();
    EXPECT_TRUE(frame_->action(CommandId::StartMinusSoundFq)->isChecked());
    frame_->Perform(CommandId::DisplaySoundFq);
    EXPECT_EQ(frame_->logic().Modem().Settings().frequencyMode, FrequencyMode::Tone);
}

// The transmitting channel's symbols show in the waterfall's corner; the
// threshold box sets the squelch; PACTOR hides both.
TEST_F(MainWindowTest, PhaseScopeAndSquelchBox) {
    Open();
    PhaseScope* scope = frame_->WaterfallScope();
    ASSERT_NE(scope, nullptr);
    for (int i = 0; i < 16; ++i) {
        frame_->ScopeValue(0, 0, 800);           // channel A: a clean BPSK idle symbol
        frame_->ScopeValue(1, 0x40000000, 800);  // channel B does not transmit: ignored
    }
    CSpectrumView* view = frame_->spectrumView();
    const QImage shot = view->grab().toImage();
    const int side = PhaseScope::SquareSide(60, view->height());
    const QPoint centre(view->width() - side - 1 + (side + 1) / 2,
                        view->height() - side - 1 + (side + 1) / 2);
    EXPECT_EQ(shot.pixelColor(centre + QPoint(0, -side / 4)), QColor(0, 255, 0));
    EXPECT_EQ(shot.pixelColor(centre + QPoint(side / 4, 0)), QColor(0, 0, 0));
    for (const ScopePoint& p : scope->Points()) {
        EXPECT_EQ(p.x, 0);
        EXPECT_LT(p.y, 0);
    }
    frame_->Perform(CommandId::PhaseScope);
    EXPECT_EQ(frame_->WaterfallScope(), nullptr);
    frame_->Perform(CommandId::PhaseScope);

    frame_->Perform(CommandId::SquelchThreshold);
    SquelchBox* box = frame_->squelchBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->ThresholdSlider()->isEnabled());  // squelch off
    frame_->Perform(CommandId::Squelch);
    EXPECT_TRUE(box->ThresholdSlider()->isEnabled());
    box->ThresholdSlider()->setValue(10);
    EXPECT_EQ(frame_->logic().Modem().Settings().squelchThreshold, 10);
    box->move(123, 45);
    frame_->Perform(CommandId::SquelchThreshold);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(frame_->logic().Store().ReadInt("Squelch Box", "Left", 0), box->pos().x());

    frame_->Perform(CommandId::SquelchThreshold);
    ASSERT_TRUE(frame_->squelchBox()->isVisible());
    frame_->Perform(CommandId::Pactor);
    EXPECT_FALSE(frame_->squelchBox()->isVisible());
    EXPECT_EQ(frame_->WaterfallScope(), nullptr);
    frame_->Perform(CommandId::SquelchThreshold);
    EXPECT_FALSE(frame_->squelchBox()->isVisible());
    frame_->UpdateCommandStates();
    EXPECT_FALSE(frame_->action(CommandId::PhaseScope)->isEnabled());
}

// The threshold box also says the threshold and the quality in numbers, and
// both follow: the threshold as the slider moves, the quality as a signal
// comes in.
TEST_F(MainWindowTest, SquelchBoxShowsThresholdAndQualityAsNumbers) {
    auto owned = test::HandDevice();
    test::FakeSoundDevice& device = *owned;
    Open(std::move(owned));
    frame_->Perform(CommandId::Squelch);
    frame_->Perform(CommandId::SquelchThreshold);
    SquelchBox* box = frame_->squelchBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->ThresholdLabel(), nullptr);
    ASSERT_NE(box->QualityLabel(), nullptr);
    EXPECT_TRUE(box->ThresholdLabel()->isVisible());
    EXPECT_TRUE(box->QualityLabel()->isVisible());
    EXPECT_EQ(box->QualityLabel()->text().toStdString(), "Quality 0");  // nothing heard yet

    for (int v : {0, 17, 31}) {
        box->ThresholdSlider()->setValue(v);
        EXPECT_EQ(box->ThresholdLabel()->text().toStdString(), "Threshold " + std::to_string(v));
        EXPECT_EQ(frame_->logic().Modem().Settings().squelchThreshold, v);
    }

    ModemEngine& modem = frame_->logic().Modem();
    modem.SetChannelFrequency(modem.TransmitChannel(), 1000.0f, TuneTarget::Both);
    test::PskSignalOptions sig;
    sig.sampleRate = frame_->logic().SampleRate();
    sig.frequency = 1000.0;
    const auto audio = test::SynthesizePsk(test::BpskPhases("cq cq de vk0tst pse k", 80, 40), sig);
    test::FeedFrame(frame_->logic(), device, audio);
    // The box reads the quality on its own timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->QualityBar()->value() > 0; }, 2000));
    EXPECT_EQ(box->QualityLabel()->text().toStdString(),
              "Quality " + std::to_string(box->QualityBar()->value()));
}

// "Markers..." edits the five marker frequencies; "Clear all" empties them.
TEST_F(MainWindowTest, MarkersDialogSetsAndClearsTheMarkers) {
    Open();
    auto edit = [&](const std::function<void(MarkersDialog&)>& act) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<MarkersDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            act(*dlg);
            seen = true;
        });
        frame_->Perform(CommandId::MarkersDialog);
        EXPECT_TRUE(seen);
    };
    edit([](MarkersDialog& d) {
        d.Field(0)->setValue(1000);
        d.Field(4)->setValue(9999);  // at most 5000 Hz
        d.accept();
    });
    auto& m = frame_->logic().Markers();
    EXPECT_DOUBLE_EQ(m[0], 1000);
    EXPECT_DOUBLE_EQ(m[4], 5000);
    edit([](MarkersDialog& d) {
        d.ClearAllButton()->click();
        d.reject();  // Cancel keeps them
    });
    EXPECT_DOUBLE_EQ(m[0], 1000);
    edit([](MarkersDialog& d) {
        d.ClearAllButton()->click();
        d.accept();
    });
    EXPECT_DOUBLE_EQ(m[0], 0);
    EXPECT_DOUBLE_EQ(m[4], 0);
}

// The macro bar and the log bar each get a row of their own, so the log bar's
// fields stay usable in a window of ordinary width.
TEST_F(MainWindowTest, MacroBarAndLogBarHaveARowEach) {
    Open();
    QToolBar* log = frame_->logbook()->BarDock();
    QToolBar* macros = nullptr;
    for (QToolBar* t : frame_->findChildren<QToolBar*>()) {
        if (t != log && frame_->toolBarArea(t) == Qt::TopToolBarArea && t->isVisible()) {
            macros = t;
        }
    }
    ASSERT_NE(macros, nullptr);
    EXPECT_TRUE(frame_->toolBarBreak(log));
    EXPECT_GE(log->geometry().top(), macros->geometry().bottom());
    EXPECT_GT(frame_->logbook()->Bar()->Edit(CLogBar::CallField)->width(), 40);
}

}  // namespace
}  // namespace varkona
