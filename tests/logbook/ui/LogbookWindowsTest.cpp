/*
 * Exercises the logbook as a main window uses it: a docked entry bar, menu actions and the result
 * window, joined to the program by a struct of callbacks. Each test builds a frame and a
 * LogbookWindows on a temporary log, sets the hooks it needs, triggers actions, and checks the
 * messages, the widgets and the files. Some hold an flock on the log to play another program, and
 * let go of it from a timer or once a window is gone. Others build the windows again on the same
 * log to see what survives a restart. The hooks capture locals by reference, so those are declared
 * before the logbook and outlive it.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "logbook/Adif.h"
#include "logbook/LogDate.h"
#include "logbook/LogTestUtil.h"
#include "logbook/TextReader.h"
#include "logbook/UnsavedQsoFile.h"
#include "logbook/ui/CLogBar.h"
#include "logbook/ui/CLogBrowser.h"
#include "logbook/ui/LogBarEdit.h"
#include "logbook/ui/LogbookWindows.h"
#include "logbook/ui/SearchLogDialog.h"

namespace varkona {
namespace {

TEST(LogbookWindows, DockedBarCommandsAndSearch) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    QMainWindow frame;
    std::vector<std::string> messages;
    int published = 0;
    ModemMode mode = ModemMode::Fsk63;
    LogbookHooks hooks;
    hooks.mode = [&] { return mode; };
    // Supplies the frequency of the saved contact: 7035.0 kHz is written as 7035000 Hz.
    hooks.bandStartKilohertz = [] { return 7035.0; };
    hooks.warn = [&](const std::string& t) { messages.push_back(t); };
    // Records the question and answers OK, so the repeated save below goes ahead.
    hooks.askOkCancel = [&](const std::string& t, bool) {
        messages.push_back(t);
        return true;
    };
    // Adds 1 for a published N0CALL and 0 for another call.
    hooks.publishLoggedQso = [&](const QsoMirrorTexts& m) { published += m.call == "N0CALL"; };
    LogbookWindows logbook(frame, log, hooks);
    frame.show();

    EXPECT_EQ(frame.toolBarArea(logbook.BarDock()), Qt::TopToolBarArea);
    // An empty bar has nothing to save or clear, while a search needs no contact in the bar.
    EXPECT_FALSE(logbook.SaveAction()->isEnabled());
    EXPECT_FALSE(logbook.ClearAction()->isEnabled());
    EXPECT_TRUE(logbook.SearchAction()->isEnabled());

    // Typed in lower case; the saved line has the call in capitals.
    QTest::keyClicks(logbook.Bar()->Edit(CLogBar::CallField), "n0call");
    EXPECT_TRUE(logbook.SaveAction()->isEnabled());
    EXPECT_TRUE(logbook.ClearAction()->isEnabled());
    logbook.SaveAction()->trigger();
    // FSK63 has no name in the log. The minutes and dates between the start
    // and the frequency depend on whether a second passed before the save.
    const std::string saved = test::ReadFile(log);
    // Takes the start time from the bar's own contact, so no clock reading in the test can
    // disagree with it.
    const std::string head =
        "0;N0CALL;" + logdate::Format(logbook.Qso().qsoTime, "%Y%m%d%H%M%S") + ";";
    const std::string tail = ";0;7035000;;UNKN;;;;;;;;;;\r\n";
    EXPECT_EQ(saved.substr(0, head.size()), head) << saved;
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail) << saved;
    // A blank mark means saved, a star means unsaved.
    EXPECT_EQ(logbook.Bar()->UnsavedMark()->text(), " ");
    // Saving the same contact again asks first. The OK adds a second line, which is why the search
    // finds 2 rows.
    logbook.SaveAction()->trigger();
    EXPECT_EQ(messages, std::vector<std::string>{"QSO data is already saved.\nSave anyway?"});

    // The search: "Whole log" in the dialog opens the result window, which
    // blocks a second search until it closes.
    QTimer::singleShot(0, [] {
        // Runs inside the dialog's own event loop. The trigger below does not return until the
        // dialog closes, so the click has to be queued beforehand.
        auto* dialog = qobject_cast<SearchLogDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->WholeLogButton()->click();
    });
    logbook.SearchAction()->trigger();
    CLogBrowser* window = logbook.SearchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->List()->rowCount(), 2);
    EXPECT_FALSE(logbook.SearchAction()->isEnabled());
    EXPECT_FALSE(logbook.Bar()->SearchButton()->isEnabled());
    // With two hits a row has to be chosen before the edit.
    window->List()->selectRow(0);
    LogBrowserPrompts prompts;
    prompts.editQso = [](QsoRecord&) { return false; };
    window->SetPrompts(prompts);
    window->EditSelected();
    // Two saves and one cancelled edit have together published N0CALL once.
    EXPECT_EQ(published, 1);
    window->close();
    // Delivers the posted deletion of the closed window; afterwards a new search is allowed again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(logbook.SearchAction()->isEnabled());
    EXPECT_TRUE(logbook.Bar()->SearchButton()->isEnabled());

    logbook.ClearAction()->trigger();
    EXPECT_TRUE(logbook.Bar()->Edit(CLogBar::CallField)->text().isEmpty());
    // The action is a toggle: the bar was showing, so this hides it.
    logbook.LogBarAction()->trigger();
    EXPECT_FALSE(logbook.BarDock()->isVisible());
}

// The File menu's exchange commands: each asks for a file, rewrites or writes,
// and says what happened; a cancelled dialog changes nothing.
TEST(LogbookWindows, AdifImportExportAndMerge) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    QMainWindow frame;
    std::vector<std::string> said;
    // Holds copies of what each command asked for, so title, proposed name and file types can be
    // checked afterwards.
    std::vector<LogFileChoice> asked;
    std::optional<std::string> answer;
    std::string filter;  // the file type the operator picks
    LogbookHooks hooks;
    hooks.warn = [&](const std::string& t) { said.push_back("warn: " + t); };
    hooks.inform = [&](const std::string& t) { said.push_back(t); };
    // The path is the return value, where no value means Cancel; the chosen file type goes back
    // through the reference.
    hooks.chooseFile = [&](LogFileChoice& c) {
        asked.push_back(c);
        c.chosenFilter = filter;
        return answer;
    };
    LogbookWindows logbook(frame, log, hooks);

    logbook.ImportAdifAction()->trigger();  // cancelled
    EXPECT_TRUE(said.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Import ADIF Log File");
    EXPECT_FALSE(asked[0].save);

    // The first contact has seconds and a frequency. The second has a four-digit time and a band
    // in place of a frequency, and still counts as valid.
    test::WriteFile(dir / "in.adi",
                    "Header\r\n<EOH>\r\n"
                    "<CALL:5>OH2AA<QSO_DATE:8>20240305<TIME_ON:6>090000<FREQ:6>14.070<EOR>\r\n"
                    "<CALL:5>OH2BB<QSO_DATE:8>20240305<TIME_ON:4>0901<BAND:3>20m<EOR>\r\n");
    answer = (dir / "in.adi").string();
    logbook.ImportAdifAction()->trigger();
    // The second import reads the same file and finds both contacts in the log, so it adds none.
    logbook.ImportAdifAction()->trigger();
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Imported 2 contacts; skipped 0 duplicates and 0 invalid entries.",
                        "Imported 0 contacts; skipped 2 duplicates and 0 invalid entries."}));
    // The time 0901 is filled up to 090100.
    EXPECT_NE(test::ReadFile(log).find(";OH2BB;20240305090100;"), std::string::npos);

    said.clear();
    answer = (dir / "out.adi").string();
    logbook.ExportAdifAction()->trigger();
    EXPECT_EQ(asked.back().title, "Export ADIF Log File");
    // The proposed name is the log's own with the ending .adi.
    EXPECT_EQ(asked.back().initial, "Varkona.adi");
    EXPECT_TRUE(asked.back().save);
    EXPECT_EQ(said, std::vector<std::string>{"Exported 2 contacts to " + *answer + "."});
    EXPECT_NE(test::ReadFile(dir / "out.adi").find("<CALL:5>OH2AA"), std::string::npos);
    // ADIF 3 unless the old layout is picked as the file type.
    EXPECT_EQ(asked.back().filter,
              "ADIF 3 files (*.adi);;ADIF files, old layout (*.adi);;All files (*)");
    const std::string adif3 = test::ReadFile(dir / "out.adi");
    // In the ADIF 3 layout the version belongs to the header, ahead of the end-of-header tag.
    EXPECT_LT(adif3.find("<ADIF_VER:5>3.1.4"), adif3.find("<EOH>"));
    EXPECT_NE(adif3.find("<PROGRAMID:7>Varkona"), std::string::npos);
    // Must match one entry of the offered list exactly; with an empty filter the export was ADIF
    // 3.
    filter = "ADIF files, old layout (*.adi)";
    logbook.ExportAdifAction()->trigger();
    const std::string old = test::ReadFile(dir / "out.adi");
    // The old layout has its version after the end-of-header tag, the reverse of the check above.
    EXPECT_GT(old.find("<ADIF_VER:4>1.00"), old.find("<EOH>"));
    filter.clear();

    said.clear();
    answer = (dir / "missing.log").string();
    logbook.MergeAction()->trigger();
    EXPECT_EQ(asked.back().title, "MERGE Log File");
    // A file that cannot be opened gives two messages: a warning first, then the error number.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind("warn: ", 0), 0u);
    EXPECT_EQ(said[1], "Error 2");

    said.clear();
    // A copy of the log itself, so each of its contacts is already there and the merge adds
    // nothing.
    test::WriteFile(dir / "other.log", test::ReadFile(log));
    answer = (dir / "other.log").string();
    logbook.MergeAction()->trigger();
    EXPECT_EQ(said, std::vector<std::string>{
                        "Merged 0 contacts; skipped 2 duplicates and 0 invalid entries."});
}

// An import runs beside the window: while it waits for the log (another
// program holds it), the window's timers keep firing, and the one that lets go
// of the log lets the import finish.
TEST(LogbookWindows, TheWindowGoesOnWhileAnImportRuns) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    // Creates the log, since the open further down does not ask for the file to be created.
    test::WriteFile(log, "");
    test::WriteFile(dir / "in.adi",
                    "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.070<EOR>\n");
    QMainWindow frame;
    std::vector<std::string> said;
    LogbookHooks hooks;
    hooks.inform = [&](const std::string& t) { said.push_back(t); };
    hooks.chooseFile = [&](const LogFileChoice&) {
        return std::optional<std::string>((dir / "in.adi").string());
    };
    LogbookWindows logbook(frame, log, hooks);
    frame.show();

    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    // A read-only descriptor is enough for an exclusive flock, and as a separate open it shuts out
    // the import just as another program would.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    bool ticked = false;
    // A value that is neither 0 nor 1, so the check for 0 passes only if the timer has run.
    std::size_t saidWhenTicked = 99;
    // Fires while the trigger below is still at work. The lock is released nowhere else, so an
    // import that stopped the event loop would wait for it forever.
    QTimer::singleShot(200, [&] {
        ticked = true;
        saidWhenTicked = said.size();
        ::close(fd);  // the other program lets go of the log
    });
    // Returns once the import is over, so its result can be checked at once.
    logbook.ImportAdifAction()->trigger();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(saidWhenTicked, 0u);  // the timer fired while the import ran
    // One contact is named in the singular.
    EXPECT_EQ(said, std::vector<std::string>{
                        "Imported 1 contact; skipped 0 duplicates and 0 invalid entries."});
}

// Cancel in the progress dialog stops the import and leaves the log as it was.
TEST(LogbookWindows, CancelInTheProgressDialogLeavesTheLog) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    // One contact that must come through the cancelled import byte for byte.
    const std::string before = "0;A1;20240101100000;;;;0;14070000;;BPSK;;;;;;;;;;\r\n";
    test::WriteFile(log, before);
    test::WriteFile(dir / "in.adi",
                    "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.070<EOR>\n");
    QMainWindow frame;
    std::vector<std::string> said;
    LogbookHooks hooks;
    hooks.inform = [&](const std::string& t) { said.push_back(t); };
    hooks.chooseFile = [&](const LogFileChoice&) {
        return std::optional<std::string>((dir / "in.adi").string());
    };
    LogbookWindows logbook(frame, log, hooks);
    frame.show();

    // The import waits for the log while the operator presses Cancel.
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    bool cancelled = false;
    QTimer::singleShot(200, [&] {
        // The progress dialog is a child of the frame and its one push button is Cancel. Without a
        // button the lock is still released, so the test fails instead of hanging.
        auto* dialog = frame.findChild<QProgressDialog*>();
        auto* button = dialog != nullptr ? dialog->findChild<QPushButton*>() : nullptr;
        if (button != nullptr) {
            // Pressed before the lock is released, so the import is still waiting and has not
            // rewritten the log.
            button->click();
            cancelled = true;
        }
        ::close(fd);
    });
    logbook.ImportAdifAction()->trigger();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(said, std::vector<std::string>{"Cancelled; the log is unchanged"});
    EXPECT_EQ(test::ReadFile(log), before);
    // No temporary file may stay behind beside the log either.
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.tmp"));
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// The contact in the bar outlives a crash: it is kept beside the log while it
// is unsaved and comes back at the next start; the exit question saves or
// discards it, or keeps the window open.
TEST(LogbookWindows, AnUnsavedContactIsKeptAndAskedAboutAtExit) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    std::vector<std::string> asked;
    UnsavedAnswer answer = UnsavedAnswer::Cancel;
    LogbookHooks hooks;
    hooks.askSaveDiscard = [&](const std::string& text) {
        asked.push_back(text);
        return answer;
    };
    // The same path the window reports itself; used to look at the kept file between and after the
    // windows.
    const auto kept = UnsavedQsoFile::BesideLog(log);
    {
        // Each block stands for one run of the program; its end destroys the windows, while the
        // files stay for the next one.
        QMainWindow frame;
        LogbookWindows logbook(frame, log, hooks);
        // An empty bar lets the window close without a question.
        EXPECT_TRUE(logbook.ConfirmClose());  // nothing to ask about
        EXPECT_TRUE(asked.empty());
        QTest::keyClicks(logbook.Bar()->Edit(CLogBar::CallField), "g4xyz");
        QTest::keyClicks(logbook.Bar()->Edit(CLogBar::NameField), "Ann");
        EXPECT_EQ(logbook.UnsavedPath(), kept);
        // The file is written while typing, with no save or close in between, so it already holds
        // both fields.
        EXPECT_NE(test::ReadFile(kept).find("Call=G4XYZ\nName=Ann\n"), std::string::npos);
        // The window goes away without a word, as in a crash.
    }
    {
        QMainWindow frame;
        LogbookWindows logbook(frame, log, hooks);
        EXPECT_EQ(logbook.Bar()->Edit(CLogBar::CallField)->text(), "G4XYZ");
        EXPECT_EQ(logbook.Bar()->Edit(CLogBar::NameField)->text(), "Ann");
        // The contact comes back still unsaved, along with its start time.
        EXPECT_EQ(logbook.Bar()->UnsavedMark()->text(), "*");
        EXPECT_FALSE(logbook.Bar()->TimeOnEdit()->text().isEmpty());

        answer = UnsavedAnswer::Cancel;
        // Cancel refuses the close, and the kept file stays, so the contact is still protected.
        EXPECT_FALSE(logbook.ConfirmClose());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find("G4XYZ"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(kept));

        answer = UnsavedAnswer::Save;
        EXPECT_TRUE(logbook.ConfirmClose());
        // Save moves the contact into the log and removes the kept file, so the next start does
        // not offer it again.
        EXPECT_NE(test::ReadFile(log).find(";G4XYZ;"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(kept));
    }
    {
        QMainWindow frame;
        LogbookWindows logbook(frame, log, hooks);
        // The saved contact does not come back; the bar starts empty.
        EXPECT_TRUE(logbook.Bar()->Edit(CLogBar::CallField)->text().isEmpty());
        QTest::keyClicks(logbook.Bar()->Edit(CLogBar::CallField), "dl1abc");
        answer = UnsavedAnswer::Discard;
        // Discard also allows the close and removes the kept file, but writes nothing to the log.
        EXPECT_TRUE(logbook.ConfirmClose());
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(test::ReadFile(log).find("DL1ABC"), std::string::npos);
    }
}

// Saves the log does not take yet (another program holds its lock) are never
// lost: closing the window gives them a few seconds, then says where they are
// kept, and the next start writes them; a queued save that fails says why and
// puts the contact back into the empty bar, unsaved.
TEST(LogbookWindows, SavesWaitingForTheLogAreNeverLost) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    std::vector<std::string> messages;
    LogbookHooks hooks;
    hooks.warn = [&](const std::string& t) { messages.push_back(t); };
    hooks.inform = [&](const std::string& t) { messages.push_back(t); };
    // Creates the log if it is missing and locks it until the returned descriptor is closed.
    // EXPECT is used because ASSERT returns without a value, which a lambda returning int does not
    // allow.
    const auto hold = [&log] {
        const int fd = ::open(log.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return fd;
    };

    int holder = hold();
    {
        QMainWindow frame;
        LogbookWindows logbook(frame, log, hooks);
        QTest::keyClicks(logbook.Bar()->Edit(CLogBar::CallField), "ok1abc");
        logbook.SaveAction()->trigger();
        // The save is queued: the button says it is under way, and the mark no longer counts the
        // contact as unsaved.
        EXPECT_EQ(logbook.Bar()->SaveButton()->text(), "saving...");
        EXPECT_EQ(logbook.Bar()->UnsavedMark()->text(), " ");
        // Blocks for the waiting time, then allows the close although the save has not reached the
        // log, because the contact is kept in the pending file.
        EXPECT_TRUE(logbook.ConfirmClose());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("kept in " + logbook.PendingPath().string()), std::string::npos)
            << messages[0];
    }
    // The file exists because hold() created it, but nothing was written past the lock.
    EXPECT_EQ(test::ReadFile(log), "");
    ::close(holder);
    messages.clear();
    {
        QMainWindow frame;
        LogbookWindows logbook(frame, log, hooks);
        // Runs the event loop until the text appears or ten seconds pass; the queued save is
        // written from there, without any action by the operator.
        QTRY_VERIFY_WITH_TIMEOUT(test::ReadFile(log).find(";OK1ABC;") != std::string::npos, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(logbook.PendingSaves(), std::size_t{0}, 10000);
        // A contact left over from the last run goes straight to the log and does not occupy the
        // bar.
        EXPECT_TRUE(logbook.Bar()->Edit(CLogBar::CallField)->text().isEmpty());

        holder = hold();
        QTest::keyClicks(logbook.Bar()->Edit(CLogBar::CallField), "ok2abc");
        logbook.SaveAction()->trigger();
        // Empties the bar while the save still waits, so there is room for the contact to come
        // back.
        logbook.ClearAction()->trigger();
        std::filesystem::remove(log);
        // A named pipe now stands where the log was, so the queued save meets a path it cannot
        // open as a log. The lock was on the removed file, and releasing it lets the save go on to
        // that failure.
        ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        ::close(holder);
        QTRY_COMPARE_WITH_TIMEOUT(logbook.Bar()->Edit(CLogBar::CallField)->text(),
                                  QString("OK2ABC"), 10000);
        // The returned contact counts as unsaved again, and the button has left its waiting state.
        EXPECT_EQ(logbook.Bar()->UnsavedMark()->text(), "*");
        EXPECT_EQ(logbook.Bar()->SaveButton()->text(), "SAVE");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("QSO data not saved.\nCannot open", 0), 0u) << messages[0];
    }
}

// The export carries the operator's call and locator in every record, and
// TIME_OFF; read back field by field.
TEST(LogbookWindows, ExportNamesTheStation) {
    test::TempDir dir;
    const auto log = dir / "Varkona.log";
    // The start is 02:59:11 and the next field holds 7 minutes, so the export must end at
    // 03:06:11. The frequency 14071010 Hz becomes 14.071010 MHz.
    test::WriteFile(log, test::Crlf("0;N0CALL;20261218025911;7;;;14071010;14071010;;BPSK;599;579;;;"
                                    "Bob;Kiev;;;;\n"));
    QMainWindow frame;
    std::vector<std::string> said;
    LogbookHooks hooks;
    hooks.inform = [&](const std::string& t) { said.push_back(t); };
    hooks.chooseFile = [&](LogFileChoice&) {
        return std::optional<std::string>((dir / "out.adi").string());
    };
    // One call fills both STATION_CALLSIGN and OPERATOR.
    hooks.stationCall = [] { return std::string("G4XYZ"); };
    hooks.stationLocator = [] { return std::string("IO91wm"); };
    LogbookWindows logbook(frame, log, hooks);
    logbook.ExportAdifAction()->trigger();
    ASSERT_EQ(said.size(), 1u) << said[0];

    TextReader in(::open((dir / "out.adi").c_str(), O_RDONLY), "out.adi");
    AdifReader reader(in);
    AdifRecord record;
    ASSERT_TRUE(reader.Next(record));
    const std::pair<const char*, const char*> expected[] = {
        {"CALL", "N0CALL"},     {"QSO_DATE", "20261218"},    {"TIME_ON", "025911"},
        {"TIME_OFF", "030611"}, {"FREQ", "14.071010"},       {"STATION_CALLSIGN", "G4XYZ"},
        {"OPERATOR", "G4XYZ"},  {"MY_GRIDSQUARE", "IO91wm"},
    };
    for (const auto& [name, value] : expected) {
        // An absent field compares as "(missing)", so it fails with a readable text instead of an
        // empty one.
        EXPECT_EQ(record.Find(name).value_or("(missing)"), value) << name;
    }
    // One line in the log gives exactly one record.
    EXPECT_FALSE(reader.Next(record));
}

}  // namespace
}  // namespace varkona
