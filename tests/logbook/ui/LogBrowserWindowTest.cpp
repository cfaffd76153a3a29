/*
 * Runs the log's result window and two dialogs as real widgets, the window against a four-line log
 * in a temporary directory. A fixture swaps the message boxes for callbacks that record their text
 * in one list and give scripted answers. A window test selects rows, calls a command, then
 * compares the recorded messages, the table cells and the text of the files on disk. The dialog
 * tests at the end need no log: they set fields, press buttons or call accept(), and read the
 * values back.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "logbook/LogDate.h"
#include "logbook/LogTestUtil.h"
#include "logbook/ui/CLogBrowser.h"
#include "logbook/ui/EditQsoDialog.h"
#include "logbook/ui/SearchLogDialog.h"
#include "support/QtTestApp.h"

namespace varkona {
namespace {

// The two N0CALL lines agree in time, frequency, mode and reports and differ from the name on,
// which makes them twins for the delete test. G4XYZ has "n0call" in its notes alone, so a search
// for that call finds 3 of the 4 lines. The third line is older than the second, so file order is
// not time order.
const char* const kLog =
    "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;John;Kiev;tnx;;;\n"
    "0;DL1ABC;20030106100000;;;;0;7035000;;QPSK;599;599;;;Hans;Bonn;;;;\n"
    "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Twin;;;;;\n"
    "0;G4XYZ;20030107080000;;;;0;3580000;;BPSK;559;569;;;Pat;;met n0call;;;\n";

// A result window with scripted answers in place of the message boxes.
class BrowserTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so every test starts from this log, whatever
    // another did to its own.
    BrowserTest() : log(dir / "Varkona.log") { test::WriteFile(log, test::Crlf(kLog)); }

    // The callbacks capture the fixture and read yes, fileName and edit when they are called, so a
    // test may change the answers after the window is open. The window must not outlive the
    // fixture.
    std::unique_ptr<CLogBrowser> Open(const std::string& text) {
        auto w = std::make_unique<CLogBrowser>(log, text);
        LogBrowserPrompts p;
        p.information = [this](const QString& t) { messages.push_back("info: " + t); };
        p.warning = [this](const QString& t) { messages.push_back("warn: " + t); };
        p.askYesNo = [this](const QString& t) {
            // The question is recorded before the answer is given, so a test can check its text
            // for a refusal too.
            messages.push_back("ask: " + t);
            return yes;
        };
        // fileName has three states: no value means the operator cancelled, an empty string
        // accepts the offered name, and other text replaces it.
        p.inputText = [this](const QString&, const QString& t) -> std::optional<QString> {
            if (!fileName) {
                return std::nullopt;
            }
            return fileName->isEmpty() ? t : *fileName;
        };
        // With no edit function set, the dialog counts as cancelled.
        p.editQso = [this](QsoRecord& r) { return edit ? edit(r) : false; };
        w->SetPrompts(std::move(p));
        return w;
    }

    // Rows are numbered as displayed, 0 at the top. The old selection is dropped first; then each
    // call adds one whole row, so rows need not be adjacent.
    static void Select(CLogBrowser& w, std::initializer_list<int> rows) {
        w.List()->clearSelection();
        for (int row : rows) {
            w.List()->selectionModel()->select(
                w.List()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The cell must exist: item() returns null outside the table.
    static QString Cell(CLogBrowser& w, int row, int col) {
        return w.List()->item(row, col)->text();
    }

    // Must stay declared before log, whose initialiser uses it; members are built in declaration
    // order.
    test::TempDir dir;
    std::filesystem::path log;
    QStringList messages;
    bool yes = true;
    std::optional<QString> fileName = QString();  // empty: take the offered name
    // May change the record in place; returns true for OK and false for Cancel.
    std::function<bool(QsoRecord&)> edit;
};

TEST_F(BrowserTest, ListsMatchesNewestFirst) {
    auto w = Open("n0cal");
    // The lower-case fragment matches N0CALL twice by call and G4XYZ by its notes.
    ASSERT_EQ(w->List()->rowCount(), 3);
    ASSERT_EQ(w->List()->columnCount(), CLogBrowser::ColumnCount);
    EXPECT_EQ(w->List()->horizontalHeaderItem(0)->text(), "Date and time (UTC)");
    EXPECT_EQ(w->List()->horizontalHeaderItem(8)->text(), "Notes");
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::TimeColumn), "2003-01-07 08:00:00");
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::CallColumn), "G4XYZ");
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::NotesColumn), "met n0call");
    // The log holds 14070000 Hz; the cell shows kilohertz with three decimals.
    EXPECT_EQ(Cell(*w, 1, CLogBrowser::KilohertzColumn), "14070.000");
    // John and Twin have the same start time, and the one that comes first in the file is listed
    // first.
    EXPECT_EQ(Cell(*w, 1, CLogBrowser::NameColumn), "John");
    EXPECT_EQ(w->windowTitle(), "Search results");

    // A slash and an empty search both list the whole log.
    EXPECT_EQ(Open("/")->List()->rowCount(), 4);
    EXPECT_EQ(Open("")->List()->rowCount(), 4);
    auto none = Open("ZZ9ZZ");
    EXPECT_EQ(none->List()->rowCount(), 0);
    // Without a hit the table has no columns either, so there are no header items to read.
    EXPECT_EQ(none->List()->columnCount(), 0);
}

TEST_F(BrowserTest, EditRewritesTheLineInPlace) {
    auto w = Open("/");
    // Four hits leave nothing preselected, so there is no row to edit yet.
    w->EditSelected();
    EXPECT_EQ(messages, QStringList{"info: Select single entry to edit"});

    // Cancelled: the log is not touched at all.
    const std::string before = test::ReadFile(log);
    // Newest first, row 1 is DL1ABC of 6 January, below G4XYZ of 7 January.
    Select(*w, {1});
    w->EditSelected();
    EXPECT_EQ(test::ReadFile(log), before);
    // The backup belongs to a real rewrite; a cancelled edit leaves none.
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.old"));

    std::string published;
    w->SetEditingHook([&](const QsoRecord& r) { published = r.call; });
    edit = [](QsoRecord& r) {
        r.name = "Hans-Peter";
        // Becomes 20040202020202 in the file and makes this the latest of the four contacts.
        r.start = logdate::FromCivil(2004, 2, 2, 2, 2, 2);
        return true;
    };
    w->EditSelected();
    EXPECT_EQ(published, "DL1ABC");
    // The changed line keeps its second place although its date is now the newest, and the other
    // three lines are unchanged. Sorting by time concerns the list, not the file.
    EXPECT_EQ(
        test::ReadFile(log),
        test::Crlf("0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;John;Kiev;tnx;;;\n"
                   "0;DL1ABC;20040202020202;;;;0;7035000;;QPSK;599;599;;;Hans-Peter;Bonn;;;;\n"
                   "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Twin;;;;;\n"
                   "0;G4XYZ;20030107080000;;;;0;3580000;;BPSK;559;569;;;Pat;;met n0call;;;\n"));
    EXPECT_EQ(test::ReadFile(dir / "Varkona.log.old"), before);
    // Now the newest contact: it moves to the top, still selected.
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::NameColumn), "Hans-Peter");
    // The selection follows the contact from row 1 to row 0 rather than staying on the row number.
    EXPECT_EQ(w->SelectedRows(), std::vector<int>{0});

    // The row now finds its changed line again.
    edit = [](QsoRecord& r) {
        r.notes = "second edit";
        return true;
    };
    w->EditSelected();
    // The name from the first edit and the notes from the second stand in one line, so the second
    // edit built on the first.
    EXPECT_NE(test::ReadFile(log).find("Hans-Peter;Bonn;second edit;"), std::string::npos);
}

// One hit is selected on opening; none, three or four hits leave the choice to the operator.
TEST_F(BrowserTest, OnlyASingleHitIsPreselected) {
    const struct {
        const char* search;
        int rows;
        std::vector<int> selected;
    } cases[] = {
        {"dl1abc", 1, {0}},
        {"n0call", 3, {}},
        {"/", 4, {}},
        {"ZZ9ZZ", 0, {}},
    };
    for (const auto& c : cases) {
        auto w = Open(c.search);
        ASSERT_EQ(w->List()->rowCount(), c.rows) << c.search;
        EXPECT_EQ(w->SelectedRows(), c.selected) << c.search;
    }

    // Edit goes straight to the one contact found.
    auto w = Open("dl1abc");
    std::string edited;
    edit = [&](QsoRecord& r) {
        edited = r.call;
        // Cancels, so this part needs no check of the log.
        return false;
    };
    w->EditSelected();
    EXPECT_EQ(edited, "DL1ABC");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(BrowserTest, DeleteRemovesOneLinePerSelectedRow) {
    auto w = Open("N0CALL");  // the two twins and G4XYZ's notes
    w->DeleteSelected();
    EXPECT_EQ(messages.back(), "info: Nothing selected");

    // Rows are G4XYZ, John and Twin; this picks the first and the last.
    Select(*w, {0, 2});
    yes = false;
    w->DeleteSelected();
    EXPECT_EQ(messages.back(), "ask: Delete 2 lines from the log?");
    // Answering no leaves the list as it was.
    EXPECT_EQ(w->List()->rowCount(), 3);

    // Twins: the selected second twin takes the first matching line.
    yes = true;
    // Row 2 is Twin, but the match starts at the top of the file and meets John's line first.
    // Exactly one line goes although two match, and Twin's line remains.
    Select(*w, {2});
    w->DeleteSelected();
    EXPECT_EQ(messages.back(), "ask: Delete selected QSO?");
    EXPECT_EQ(
        test::ReadFile(log),
        test::Crlf("0;DL1ABC;20030106100000;;;;0;7035000;;QPSK;599;599;;;Hans;Bonn;;;;\n"
                   "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Twin;;;;;\n"
                   "0;G4XYZ;20030107080000;;;;0;3580000;;BPSK;559;569;;;Pat;;met n0call;;;\n"));
    // The list shrinks by one row as well, without a new search.
    ASSERT_EQ(w->List()->rowCount(), 2);
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::CallColumn), "G4XYZ");
    EXPECT_EQ(Cell(*w, 1, CLogBrowser::CallColumn), "N0CALL");
}

// While another program holds the log (an import rewriting it) Edit and
// Delete do not wait for it in the window: each says so at once and the log
// stays as it was.
TEST_F(BrowserTest, ABusyLogIsSaidAtOnceNotWaitedFor) {
    auto w = Open("DL1ABC");
    // An flock belongs to the open file description, so this second open shuts out the window's
    // own attempts even within one process.
    const int holder = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The edit is accepted, so an unchanged log is due to the lock and not to a cancelled dialog.
    edit = [](QsoRecord& r) {
        r.name = "Otto";
        return true;
    };
    Select(*w, {0});
    w->EditSelected();
    w->DeleteSelected();
    ::close(holder);
    const QString busy = "warn: The log " + QString::fromStdString(log.string()) +
                         " is in use by another program (an import, a merge or an edit). Try "
                         "again when it is done.";
    // One warning each from Edit and Delete. Counting this text, rather than comparing the whole
    // list, leaves room for other prompts recorded on the way.
    EXPECT_EQ(messages.count(busy), 2) << messages.join("\n").toStdString();
    EXPECT_EQ(test::ReadFile(log), test::Crlf(kLog));
    EXPECT_EQ(Cell(*w, 0, CLogBrowser::NameColumn), "Hans");
}

TEST_F(BrowserTest, ExportWritesSelectedRowsBesideTheLog) {
    auto w = Open("/");
    w->ExportSelected();
    EXPECT_EQ(messages.back(), "info: Nothing selected");

    Select(*w, {0, 2});  // G4XYZ and N0CALL, newest first
    // fileName is still the empty string, so the offered name is taken: export.txt in the log's
    // folder.
    w->ExportSelected();
    const std::string text = test::ReadFile(dir / "export.txt");
    // rfind with position 0 tests for a prefix: the file opens with G4XYZ's line, with no heading
    // above it.
    EXPECT_EQ(text.rfind("07-Jan-2003 08:00:00    3580.000", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n05-Jan-2003 14:30:00   14070.000 BPSK   N0CALL"), std::string::npos)
        << text;

    // The folder does not exist, so creating the file fails and the warning repeats the path as
    // entered.
    fileName = QString::fromStdString((dir / "no-such-folder" / "x.txt").string());
    w->ExportSelected();
    EXPECT_EQ(messages.back(), "warn: Cannot create file " + *fileName);

    fileName.reset();  // cancelled
    // Earlier messages are still in the list, so silence shows as an unchanged count.
    const auto count = messages.size();
    w->ExportSelected();
    EXPECT_EQ(messages.size(), count);
}

TEST_F(BrowserTest, OpenWindowsAreCountedUntilClosed) {
    // The count belongs to the class, so a window left open by another test would show up here.
    EXPECT_EQ(CLogBrowser::OpenCount(), 0);
    // Held by a plain pointer because closing the window also deletes it; a unique_ptr would
    // delete it twice.
    auto* w = new CLogBrowser(log, "/");
    w->show();
    EXPECT_EQ(CLogBrowser::OpenCount(), 1);
    EXPECT_EQ(CLogBrowser::Search(log, "N0CALL", nullptr), nullptr);  // no second search
    w->CloseButton()->click();
    // The deletion is a posted event and no event loop runs here, so it has to be delivered by
    // hand before the count drops.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CLogBrowser::OpenCount(), 0);
}

// A click on a heading sorts by that column (the frequency as a number, not
// as text); the filter row narrows the list by call, band, mode and days.
TEST_F(BrowserTest, ClickToSortAndFilter) {
    auto w = Open("/");
    w->show();
    // Joins one column from top to bottom and skips hidden rows, since the filter hides rows
    // instead of removing them.
    const auto column = [&](int col) {
        QStringList texts;
        for (int row = 0; row < w->List()->rowCount(); ++row) {
            if (!w->List()->isRowHidden(row)) {
                texts << Cell(*w, row, col);
            }
        }
        return texts.join(',');
    };
    EXPECT_EQ(column(CLogBrowser::CallColumn), "G4XYZ,DL1ABC,N0CALL,N0CALL");
    EXPECT_EQ(w->CountLabel()->text(), "4 contacts");

    QHeaderView* header = w->List()->horizontalHeader();
    const auto clickHeading = [&](int col) {
        // Aims at the middle of the heading, away from the edges, where a press would start a
        // column resize. The click goes to the viewport, which receives a header's mouse events.
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    clickHeading(CLogBrowser::KilohertzColumn);
    // Compared as text, "14070.000" would come before "3580.000".
    EXPECT_EQ(column(CLogBrowser::KilohertzColumn), "3580.000,7035.000,14070.000,14070.000");
    // A second click on the same heading reverses the order.
    clickHeading(CLogBrowser::KilohertzColumn);
    EXPECT_EQ(column(CLogBrowser::KilohertzColumn), "14070.000,14070.000,7035.000,3580.000");
    clickHeading(CLogBrowser::CallColumn);
    // A different heading starts ascending again. The cases below list their calls in this order.
    EXPECT_EQ(column(CLogBrowser::CallColumn), "DL1ABC,G4XYZ,N0CALL,N0CALL");

    // An empty field sets no limit, and the set ones must all hold. Both days are inclusive: from
    // and to 2003-01-06 still finds DL1ABC at 10:00 that day. A day may also be written without
    // dashes, as 20030107.
    const struct {
        const char* call;
        const char* band;  // "" all
        const char* mode;  // "" all
        const char* from;
        const char* to;
        const char* calls;
    } cases[] = {
        {"n0", "", "", "", "", "N0CALL,N0CALL"},
        {"", "20m", "", "", "", "N0CALL,N0CALL"},
        {"", "", "QPSK", "", "", "DL1ABC"},
        {"", "", "", "2003-01-06", "", "DL1ABC,G4XYZ"},
        {"", "", "", "2003-01-06", "2003-01-06", "DL1ABC"},
        {"", "80m", "BPSK", "", "20030107", "G4XYZ"},
        // A day still being typed limits nothing.
        {"", "", "", "2003-01-0", "", "DL1ABC,G4XYZ,N0CALL,N0CALL"},
    };
    for (const auto& c : cases) {
        w->CallFilter()->setText(c.call);
        // Entry 0 stands for all bands. Each round sets all five filters, so nothing carries over
        // from the case before.
        w->BandFilter()->setCurrentIndex(*c.band ? w->BandFilter()->findText(c.band) : 0);
        w->ModeFilter()->setCurrentIndex(*c.mode ? w->ModeFilter()->findText(c.mode) : 0);
        w->FromFilter()->setText(c.from);
        w->ToFilter()->setText(c.to);
        EXPECT_EQ(column(CLogBrowser::CallColumn), c.calls) << c.call << c.band << c.mode << c.from;
    }
    EXPECT_EQ(w->BandFilter()->itemText(1), "80m");  // longest wave first
    EXPECT_EQ(w->CountLabel()->text(), "4 contacts");

    // A selected row the filter hides is not acted on.
    w->CallFilter()->setText("");
    w->FromFilter()->setText("");
    // Sorted by call, these rows are DL1ABC and G4XYZ; the filter then hides G4XYZ, and
    // SelectedRows() leaves it out.
    Select(*w, {0, 1});
    w->CallFilter()->setText("DL1");
    EXPECT_EQ(w->CountLabel()->text(), "1 of 4 contacts");
    ASSERT_EQ(w->SelectedRows().size(), 1u);
    EXPECT_EQ(w->RecordAt(w->SelectedRows()[0]).call, "DL1ABC");
}

TEST(EditQsoDialog, RefusesUnreadableValuesAndTakesGoodOnes) {
    QsoRecord record(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    record.call = "N0CALL";
    record.frequency = record.frequency2 = 14070000;
    // Not among the values edited here; the check at the end shows that applying the edit leaves
    // it alone.
    record.text1 = "kept";
    EditQsoDialog dialog(QsoEditFromRecord(record));
    QStringList shown;
    dialog.SetMessageHandler([&](const QString& m) { shown << m; });
    // The dialog drops the empty decimals that the list shows: 14070000 Hz reads 14070.
    EXPECT_EQ(dialog.Edit(EditQsoDialog::KilohertzField)->text(), "14070");
    // The kHz field is labelled by what it holds.
    QString kilohertzLabel;
    // The label is found through its buddy, the field its shortcut key moves to.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->buddy() == dialog.Edit(EditQsoDialog::KilohertzField)) {
            kilohertzLabel = label->text();
        }
    }
    EXPECT_EQ(kilohertzLabel, "&Frequency:");

    dialog.Edit(EditQsoDialog::DateField)->setText("soon");
    dialog.accept();
    // Puts the date right, without seconds, so the second accept() gets past it and stops at the
    // frequency. Each refused accept() gives one message.
    dialog.Edit(EditQsoDialog::DateField)->setText("2003-01-06 10:00");
    dialog.Edit(EditQsoDialog::KilohertzField)->setText("14 MHz");
    dialog.accept();
    ASSERT_EQ(shown.size(), 2);
    // The refusal names the format, with this contact's date as the example.
    EXPECT_EQ(shown[0],
              "\"soon\" is no date and time.\nPlease enter them as YYYY-MM-DD HH:MM:SS (UTC), "
              "for example 2003-01-05 14:30:00, or a time alone as HH:MM.");
    EXPECT_EQ(shown[1], "Please enter a number.");
    // A refused accept() must not end the dialog as accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Edit(EditQsoDialog::DateField)->placeholderText(), "YYYY-MM-DD HH:MM:SS");

    dialog.Edit(EditQsoDialog::KilohertzField)->setText("7035.2");
    dialog.Edit(EditQsoDialog::NameField)->setText("Bob");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog works on its own values; the record changes when they are applied. 7035.2 kHz
    // becomes 7035200 Hz.
    ApplyQsoEdit(dialog.Values(), record);
    EXPECT_EQ(record.frequency, 7035200);
    EXPECT_EQ(record.name, "Bob");
    EXPECT_EQ(record.text1, "kept");
    EXPECT_EQ(logdate::ToSeconds(record.start),
              logdate::ToSeconds(logdate::FromCivil(2003, 1, 6, 10, 0, 0)));
}

TEST(SearchLogDialog, ButtonsGiveTheSearchText) {
    // Search returns the text in capitals, Whole log returns "/" whatever was typed, and Cancel
    // returns no value, which differs from an empty search.
    const struct {
        int button;  // 0 Search, 1 Whole log, 2 Cancel
        std::optional<std::string> expected;
    } cases[] = {{0, "N0CAL"}, {1, "/"}, {2, std::nullopt}};
    for (const auto& c : cases) {
        SearchLogDialog dialog("n0cal");
        EXPECT_EQ(dialog.StringEdit()->text(), "n0cal");
        EXPECT_TRUE(dialog.SearchButton()->isDefault());
        // The order must match the button numbers in the cases.
        QPushButton* buttons[] = {dialog.SearchButton(), dialog.WholeLogButton(),
                                  dialog.CancelButton()};
        buttons[c.button]->click();
        EXPECT_EQ(dialog.SearchText(), c.expected) << c.button;
    }
}

}  // namespace
}  // namespace varkona
