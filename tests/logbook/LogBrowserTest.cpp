/*
 * Covers searching the log, deleting and editing its lines, and exporting rows as text. Rows come
 * from SearchLog as copies and are handed back to DeleteLogEntries or EditLogEntry, which find the
 * matching lines in the file again and rewrite it. The tests then read the log and its ".old" copy
 * to see what was replaced and what was kept. Further tests let a second process save during a
 * rewrite and reach the log through a symbolic link.
 */
#include "logbook/LogBrowser.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"
#include "logbook/LogFile.h"

namespace varkona {
namespace {

using test::Crlf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Lines one and three share call, start and mode and differ in the name, which makes them doubles
// for matching. The second line holds "N0CAL" only in its notes.
const std::string kLog = Crlf(
    "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;John;Kiev;tnx;;;\n"
    "0;W1AW;20030105150000;;;;0;7035000;;QPSK;599;599;;;;;met N0CAL;;;\n"
    "0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Dup;;;;;\n"
    "0;DL1AB;20030106100000;;;;0;3580000;;BPSK;;;;;Hans;;;;;\n");

// Joins call and name, so that the two N0CALL contacts can be told apart.
std::vector<std::string> Names(const std::vector<QsoRecord>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.call + "/" + r.name);
    }
    return out;
}

TEST(SearchLog, FiltersOrListsTheWholeLog) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, kLog);
    // The search ignores case and looks beyond the call: W1AW is found through its notes.
    EXPECT_EQ(Names(SearchLog(log, "n0cal")),
              (std::vector<std::string>{"N0CALL/John", "W1AW/", "N0CALL/Dup"}));
    EXPECT_EQ(SearchLog(log, "").size(), 4u);
    EXPECT_EQ(SearchLog(log, kWholeLog).size(), 4u);
    EXPECT_TRUE(SearchLog(log, "ZZ9").empty());
}

TEST(DeleteLogEntries, DeletesOneLinePerSelectedRow) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, kLog);
    // These copies stay usable after the file changes, so a later call can ask for a line that is
    // already gone.
    const auto rows = SearchLog(log, kWholeLog);
    std::vector<std::size_t> removed;
    // The "Dup" row is identified like the first line (same call, mode and
    // start), so the first such line goes.
    RewriteResult r = DeleteLogEntries(log, {rows[2], rows[3]}, removed);
    EXPECT_EQ(r.status, RewriteStatus::Done) << r.error;
    // The numbers are positions in the list passed in, not in the log: rows 2 and 3 were passed as
    // entries 0 and 1.
    EXPECT_EQ(removed, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(Names(SearchLog(log, kWholeLog)), (std::vector<std::string>{"W1AW/", "N0CALL/Dup"}));
    // The ".old" file is the log as it was before this rewrite, byte for byte.
    EXPECT_EQ(ReadFile(dir / "Varkona.log.old"), kLog);

    r = DeleteLogEntries(log, {rows[3]}, removed);  // its line is gone already
    EXPECT_EQ(r.status, RewriteStatus::NotFound);
    EXPECT_TRUE(removed.empty());

    const std::string before = ReadFile(log);
    // The writer factory makes the rewrite fail before the new log is complete. The result carries
    // an error text and the log keeps its former bytes.
    r = DeleteLogEntries(log, {rows[1]}, removed, test::FullDiskAfter(10));
    EXPECT_EQ(r.status, RewriteStatus::Failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(ReadFile(log), before);
}

TEST(EditLogEntry, ReplacesTheLineInPlaceOrLeavesTheLogUntouched) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, kLog);
    const auto rows = SearchLog(log, kWholeLog);

    // Returning false from the callback cancels the edit, and neither a ".old" nor a ".tmp" file
    // may remain.
    RewriteResult r = EditLogEntry(log, rows[1], [](QsoRecord&) { return false; });
    EXPECT_EQ(r.status, RewriteStatus::Cancelled);
    EXPECT_EQ(ReadFile(log), kLog);
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.old"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.tmp"));

    r = EditLogEntry(log, rows[1], [](QsoRecord& q) {
        EXPECT_EQ(q.call, "W1AW");
        // The record is turned into an edit, changed and applied back, so fields left alone, such
        // as the notes, keep their values.
        QsoEdit e = QsoEditFromRecord(q);
        EXPECT_DOUBLE_EQ(e.kilohertz, 7035.0);
        e.start = logdate::FromCivil(2001, 1, 1, 0, 0, 0);  // moves nothing in the file
        e.kilohertz = 7040.1234;
        e.name = "Hiram; Percy";
        ApplyQsoEdit(e, q);
        return true;
    });
    EXPECT_EQ(r.status, RewriteStatus::Done) << r.error;
    const auto after = SearchLog(log, kWholeLog);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].call, "W1AW");
    // The semicolon separates fields in a log line, so it becomes a comma.
    EXPECT_EQ(after[1].name, "Hiram, Percy");
    // 7040.1234 kHz is 7040123.4 Hz, stored as whole hertz.
    EXPECT_EQ(after[1].frequency, 7040123);
    EXPECT_EQ(logdate::Format(after[1].start, "%Y%m%d%H%M%S"), "20010101000000");
    EXPECT_EQ(after[1].notes, "met N0CAL");
    EXPECT_EQ(ReadFile(dir / "Varkona.log.old"), kLog);
}

TEST(WriteQsoText, LaysOutTheSelectedRows) {
    TempDir dir;
    QsoRecord r(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    r.call = "N0CALL";
    r.frequency = 14070000;
    r.mode = "BPSK";
    r.rstSent = "599";
    r.rstReceived = "579";
    r.name = "Jürgen";
    r.qth = "Kiev";
    r.notes = "tnx";
    EXPECT_EQ(FormatQsoTextLine(r),
              "05-Jan-2003 14:30:00   14070.000 BPSK   N0CALL         599 579 Jürgen     Kiev"
              "                 tnx\n");
    std::string error;
    ASSERT_TRUE(WriteQsoText(dir / "export.txt", {r, r}, error)) << error;
    // The formatted line ends in "\n", while the file gets CR LF.
    EXPECT_EQ(ReadFile(dir / "export.txt"), Crlf(FormatQsoTextLine(r) + FormatQsoTextLine(r)));
    // A missing directory is not created; the call fails, and the error names the file.
    EXPECT_FALSE(WriteQsoText(dir / "absent" / "export.txt", {r}, error));
    EXPECT_NE(error.find("export.txt"), std::string::npos);
}

}  // namespace
}  // namespace varkona

namespace varkona {
namespace {

// A writer that lets another process save a contact after the whole log was
// read, just before the new log takes its place.
class SignalOnCommit : public TextWriter {
public:
    SignalOnCommit(std::unique_ptr<FileTextWriter> inner, int fd)
        : inner_(std::move(inner)), fd_(fd) {}
    void Write(std::string_view text) override { inner_->Write(text); }
    void Commit() override {
        // The byte releases the child waiting on the pipe. The pause of 0.3 seconds gives it time
        // to reach its save while the new log is not yet in place; without it the commit could
        // come first and the overlap would go untested.
        EXPECT_EQ(::write(fd_, "x", 1), 1);
        ::usleep(300000);
        inner_->Commit();
    }

private:
    std::unique_ptr<FileTextWriter> inner_;
    // Borrowed: the test closes the descriptor, not this class.
    int fd_;
};

// A contact saved by another process while a rewrite runs waits for it and
// lands in the new log instead of the replaced one.
TEST(EditLogEntry, AContactSavedDuringTheRewriteIsKept) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, kLog);
    const auto rows = SearchLog(log, kWholeLog);
    // The other process starts before the rewrite, as a real one would, and
    // saves when told to through the pipe.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 0;
        ::close(go[1]);
        // The child has closed its copy of the write end, so if the parent closes its own without
        // sending a byte, read returns 0 and the child ends with 2 instead of hanging.
        if (::read(go[0], &c, 1) != 1) {
            ::_exit(2);
        }
        // The child leaves through _exit, which skips destructors, so it runs neither the cleanup
        // of its copy of the directory object nor the rest of the tests.
        QsoRecord saved(logdate::FromCivil(2003, 1, 7, 9, 0, 0));
        saved.call = "K1NEW";
        ::_exit(LogFile(log).Append(saved) ? 0 : 1);
    }
    ::close(go[0]);
    // Wraps the usual file writer, so the rewrite takes its normal course except for the signal
    // and the pause in Commit.
    const WriterFactory writers = [&](const std::filesystem::path& path,
                                      std::string& error) -> std::unique_ptr<TextWriter> {
        return std::make_unique<SignalOnCommit>(FileTextWriter::Create(path, error), go[1]);
    };
    const RewriteResult r = EditLogEntry(
        log, rows[0],
        [](QsoRecord& q) {
            q.name = "Johnny";
            return true;
        },
        writers);
    ::close(go[1]);
    ASSERT_EQ(r.status, RewriteStatus::Done) << r.error;
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Zero means that the child got the byte and its Append succeeded.
    EXPECT_EQ(status, 0);
    // Both changes must be there: the edited first line in its place and the child's contact at
    // the end.
    EXPECT_EQ(
        Names(SearchLog(log, kWholeLog)),
        (std::vector<std::string>{"N0CALL/Johnny", "W1AW/", "N0CALL/Dup", "DL1AB/Hans", "K1NEW/"}));
}

TEST(DeleteLogEntries, RewritesTheFileBehindASymbolicLink) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sync");
    WriteFile(dir / "sync" / "Varkona.log", kLog);
    std::filesystem::create_symlink(dir / "sync" / "Varkona.log", dir / "Varkona.log");
    // The search and the deletion both use the path of the link.
    const auto rows = SearchLog(dir / "Varkona.log", "W1AW");
    std::vector<std::size_t> removed;
    ASSERT_EQ(DeleteLogEntries(dir / "Varkona.log", rows, removed).status, RewriteStatus::Done);
    // Renaming a new file over the link would leave a plain file here and the old log in "sync"
    // unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "Varkona.log"));
    EXPECT_EQ(SearchLog(dir / "sync" / "Varkona.log", kWholeLog).size(), 3u);
    // The copy lies beside the real log, not beside the link.
    EXPECT_EQ(ReadFile(dir / "sync" / "Varkona.log.old"), kLog);
}

}  // namespace
}  // namespace varkona
