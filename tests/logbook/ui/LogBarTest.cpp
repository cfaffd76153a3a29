/*
 * Drives the contact bar as a user would, with key presses, clicks and a drop, and checks what
 * reaches the contact, the log file and the bar's signals. The fixture joins three parts: the bar
 * edits a CurrentQso, the CurrentQso asks its host for time, mode and band, and the host passes
 * refresh requests back to the bar. BarHost answers with fixed values, so a saved line can be
 * compared as a whole. The tests at the end need no bar and check the text helpers for dropped
 * text and for dates.
 */
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "logbook/CurrentQso.h"
#include "logbook/LogDate.h"
#include "logbook/LogTestUtil.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogUiText.h"
#include "support/QtTestApp.h"

VARKONA_QT_TEST_APPLICATION();

namespace varkona {
namespace {

// The main window's side of the contact, as far as the bar sees it.
class BarHost : public QsoHost {
public:
    double Now() override { return now; }
    ModemMode CurrentMode() const override { return ModemMode::Bpsk31; }
    // In kilohertz, while the log holds hertz: 14070.0 is saved as 14070000.
    double BandStartKilohertz() const override { return 14070.0; }
    void ShowQsoInBar() override {
        // The fixture builds the host before the bar and sets the pointer last, so calls made
        // until then have nowhere to go.
        if (bar != nullptr) {
            bar->ShowQso();
        }
    }
    void NotifyQsoItems() override {
        if (bar != nullptr) {
            bar->RefreshState();
        }
    }
    void Warn(const std::string& text) override { messages.push_back(text); }
    // Answers OK at once, since a real dialog would stop the test, and keeps the question in
    // messages.
    bool AskOkCancel(const std::string& text, bool) override {
        messages.push_back(text);
        return true;
    }

    double now = logdate::FromCivil(2024, 3, 1, 12, 0, 0);
    CLogBar* bar = nullptr;
    std::vector<std::string> messages;
};

class LogBarTest : public ::testing::Test {
protected:
    LogBarTest() : log(dir / "Varkona.log"), qso(host, log), bar(qso) {
        host.bar = &bar;
        bar.show();
    }
    LogBarEdit* Edit(CLogBar::Field f) { return bar.Edit(f); }

    // The order of these members matters, as each is built from those above it: the log path needs
    // the folder, the contact needs host and log, the bar needs the contact. They are destroyed in
    // reverse, so the bar goes first and the folder last.
    test::TempDir dir;
    std::filesystem::path log;
    BarHost host;
    CurrentQso qso;
    CLogBar bar;
};

TEST_F(LogBarTest, TypingEditsTheContactWithItsInputRules) {
    EXPECT_EQ(bar.UnsavedMark()->text(), " ");
    EXPECT_FALSE(bar.SaveButton()->isEnabled());
    EXPECT_FALSE(bar.ClearButton()->isEnabled());

    QTest::keyClicks(Edit(CLogBar::NameField), "B");
    EXPECT_EQ(qso.name, "B");
    EXPECT_EQ(bar.UnsavedMark()->text(), "*");
    EXPECT_EQ(qso.mirror.changed, "Yes");
    EXPECT_EQ(qso.qsoTime, 0.0);  // no call, no time on
    EXPECT_FALSE(bar.SaveButton()->isEnabled());
    EXPECT_TRUE(bar.ClearButton()->isEnabled());

    QTest::keyClicks(Edit(CLogBar::CallField), "n0call/p");
    // The report field drops the x while typing and keeps 579. The semicolon typed into the notes
    // below stays in the contact; it is only replaced when a log line is formatted.
    QTest::keyClicks(Edit(CLogBar::RstReceivedField), "5x79");
    QTest::keyClicks(Edit(CLogBar::RstSentField), "599");
    QTest::keyClicks(Edit(CLogBar::NotesField), "tnx; 73");
    EXPECT_EQ(qso.call, "N0CALL/P");
    EXPECT_EQ(qso.rstReceived, "579");
    EXPECT_EQ(qso.rstSent, "599");
    EXPECT_EQ(qso.notes, "tnx; 73");
    EXPECT_TRUE(bar.SaveButton()->isEnabled());
}

TEST_F(LogBarTest, SaveAndClearButtons) {
    QTest::keyClicks(Edit(CLogBar::CallField), "n0call");
    QTest::keyClicks(Edit(CLogBar::NameField), "Bob");
    bar.SaveButton()->click();
    // Time, frequency and mode were not typed but come from the host. The minutes are empty
    // because its clock stands still.
    EXPECT_EQ(test::ReadFile(log), "0;N0CALL;20240301120000;;;;0;14070000;;BPSK;;;;;Bob;;;;;\r\n");
    EXPECT_EQ(bar.UnsavedMark()->text(), " ");
    EXPECT_TRUE(host.messages.empty());

    bar.ClearButton()->click();
    // Relies on the field values being consecutive from CallField to NotesField.
    for (int f = CLogBar::CallField; f <= CLogBar::NotesField; ++f) {
        EXPECT_TRUE(Edit(static_cast<CLogBar::Field>(f))->text().isEmpty()) << f;
    }
    EXPECT_FALSE(bar.SaveButton()->isEnabled());
    EXPECT_FALSE(bar.ClearButton()->isEnabled());
}

TEST_F(LogBarTest, EnterInCallLooksUpTheLogAndLeavesTheBar) {
    test::WriteFile(
        log, test::Crlf("0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Bob;Kiev;;;;\n"));
    QSignalSpy leave(&bar, &CLogBar::LeaveBar);
    Edit(CLogBar::CallField)->setFocus();
    // Only part of the call is typed; the lookup still finds N0CALL and fills in name and town.
    QTest::keyClicks(Edit(CLogBar::CallField), "n0cal");
    QTest::keyClick(Edit(CLogBar::CallField), Qt::Key_Return);
    EXPECT_EQ(Edit(CLogBar::NameField)->text(), "Bob");
    EXPECT_EQ(Edit(CLogBar::QthField)->text(), "Kiev");
    EXPECT_EQ(leave.count(), 1);

    QTest::keyClick(Edit(CLogBar::NameField), Qt::Key_Escape);
    EXPECT_EQ(leave.count(), 2);
}

TEST_F(LogBarTest, TabLeavesAtBothEnds) {
    QSignalSpy forward(&bar, &CLogBar::TabOutForward);
    QSignalSpy backward(&bar, &CLogBar::TabOutBackward);
    QTest::keyClick(Edit(CLogBar::NotesField), Qt::Key_Tab);
    // Qt reports Shift+Tab as a key of its own, Key_Backtab.
    QTest::keyClick(Edit(CLogBar::CallField), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(forward.count(), 1);
    EXPECT_EQ(backward.count(), 1);
    // Inside the bar Tab moves on as usual.
    QTest::keyClick(Edit(CLogBar::NameField), Qt::Key_Tab);
    EXPECT_EQ(forward.count(), 1);
}

TEST_F(LogBarTest, DroppedTextReplacesAFieldAndMovesOn) {
    QSignalSpy tab(&bar, &CLogBar::TabCommand);
    QTest::keyClicks(Edit(CLogBar::QthField), "old");
    QMimeData mime;
    mime.setText(" \r\nNew\r\nYork ");
    LogBarEdit* qth = Edit(CLogBar::QthField);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Calling event through QObject, where it is public, still reaches the edit's own handler
    // because it is virtual.
    static_cast<QObject*>(qth)->event(&drop);  // as the drag manager delivers it
    EXPECT_EQ(qth->text(), "New York");
    EXPECT_EQ(qso.qth, "New York");
    EXPECT_EQ(tab.count(), 1);

    EXPECT_TRUE(Edit(CLogBar::CallField)->TakeDroppedText("n0call"));
    EXPECT_EQ(qso.call, "N0CALL");
    // A report field takes digits only; blank text changes nothing.
    EXPECT_FALSE(Edit(CLogBar::RstSentField)->TakeDroppedText("five"));
    EXPECT_FALSE(Edit(CLogBar::NameField)->TakeDroppedText(" \r\n"));
    // Still two: a refused drop must not move the focus on.
    EXPECT_EQ(tab.count(), 2);
}

TEST_F(LogBarTest, BandChoiceAndSearchWindow) {
    bar.SetBands({"80m", "20m", "15m"}, 1);
    EXPECT_EQ(bar.BandList()->currentText(), "20m");
    QSignalSpy chosen(&bar, &CLogBar::BandChosen);
    // Qt emits activated only for a choice made by the user, so the test emits it itself.
    emit bar.BandList()->activated(2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    // The contact is touched, but with every field empty there is nothing to save.
    EXPECT_TRUE(qso.qsoUnsaved);
    EXPECT_EQ(bar.UnsavedMark()->text(), " ");
    QTest::keyClicks(Edit(CLogBar::CallField), "n0call");
    bar.SaveButton()->click();
    EXPECT_EQ(bar.UnsavedMark()->text(), " ");
    emit bar.BandList()->activated(0);  // the saved contact is on another band now
    EXPECT_EQ(bar.UnsavedMark()->text(), "*");

    QSignalSpy search(&bar, &CLogBar::SearchRequested);
    auto* window = new QWidget;
    bar.TrackSearchWindow(window);
    EXPECT_FALSE(bar.SearchButton()->isEnabled());
    bar.SearchButton()->click();
    EXPECT_EQ(search.count(), 0);
    // Deleting the window is what enables the button again; the bar has to notice this without
    // being told. Until then click does nothing, as for any disabled button.
    delete window;
    EXPECT_TRUE(bar.SearchButton()->isEnabled());
    bar.SearchButton()->click();
    EXPECT_EQ(search.count(), 1);
}

TEST_F(LogBarTest, ShortcutFocusPutsTheCaretAtTheEnd) {
    QTest::keyClicks(Edit(CLogBar::NotesField), "long note");
    Edit(CLogBar::CallField)->setFocus();
    bar.FocusField(CLogBar::NotesField);
    // A selection would let the next key typed replace the whole note. Position 9 is the length of
    // the text.
    EXPECT_FALSE(Edit(CLogBar::NotesField)->hasSelectedText());
    EXPECT_EQ(Edit(CLogBar::NotesField)->cursorPosition(), 9);
}

TEST(LogUiText, CleanDroppedText) {
    EXPECT_EQ(logui::CleanDroppedText("  a\r\nb\tc \n"), "a b c");
    EXPECT_EQ(logui::CleanDroppedText("\r\n"), "");
    // 999 bytes and a two-byte character: the character is left out whole.
    const std::string text = std::string(999, 'x') + "\xC3\xA9" + "tail";
    // The text ends where the character was dropped; nothing from the tail moves up to fill the
    // room.
    EXPECT_EQ(logui::CleanDroppedText(text), std::string(999, 'x'));
}

TEST(LogUiText, DateTimeReadsBackWhatTheListShows) {
    const double start = logdate::FromCivil(2003, 1, 5, 14, 30, 7);
    // The base of 0 plays no part here, because the list text holds both date and time, down to
    // the 7 seconds.
    const auto back = logui::ParseDateTime(logui::ListDateTime(start), 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(logdate::ToSeconds(*back), logdate::ToSeconds(start));

    // A missing time means midnight and missing seconds mean 0, while a time alone takes its day
    // from the base. Unlike in a log line, impossible values are refused and not carried over: 31
    // April does not become 1 May.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"2003-01-05 14:30", logdate::FromCivil(2003, 1, 5, 14, 30, 0)},
        {" 2003-01-05 ", logdate::FromCivil(2003, 1, 5)},
        {"09:15:00", logdate::FromCivil(2003, 1, 5, 9, 15, 0)},  // keeps the date
        {"2003-04-31", std::nullopt},
        {"25:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = logui::ParseDateTime(c.text, start);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(logdate::ToSeconds(*got), logdate::ToSeconds(*c.expected)) << c.text;
        }
    }
}

}  // namespace
}  // namespace varkona
