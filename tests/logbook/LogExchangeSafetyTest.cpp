// Imports, merges and exports against hostile input, full disks, cancels and
// kills: the log and an export target are each either the old or the new
// file, and no temporary file outlives the operation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"
#include "logbook/LogExchange.h"
#include "logbook/LogFile.h"
#include "logbook/LogFileError.h"

namespace varkona {
namespace {

using test::Crlf;
using test::DataFile;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

// Gives a log line whose start time grows with i by one minute, so lines from a rising counter are
// in time order and have distinct start times for the sizes used here. Example: i = 299 gives 299
// / 60 = 4 and 299 % 60 = 59, hence call A299 at 20240101045900. The seconds are fixed at 00,
// which Adif relies on. The line ends in a bare newline; Lines passes the whole text through Crlf.
std::string Line(int i, const char* call = "A") {
    char start[32];
    std::snprintf(start, sizeof start, "2024%02d%02d%02d%02d00", 1 + i / 40000 % 12,
                  1 + i / 1440 % 28, i / 60 % 24, i % 60);
    return "0;" + std::string(call) + std::to_string(i) + ";" + start +
           ";;;;0;14070000;;BPSK;599;599;;;;;;;;\n";
}

// Spreads i over date and time with the same arithmetic as Line, but sets the seconds to 30.
// Records made from the same counter therefore fall half a minute after the log's lines and never
// share a start time with them, so an import adds them instead of counting duplicates. The CALL
// length is computed because it grows with i: i = 5 gives <CALL:2>B5.
std::string Adif(int i, const char* call = "B") {
    char date[16], time[16];
    std::snprintf(date, sizeof date, "2024%02d%02d", 1 + i / 40000 % 12, 1 + i / 1440 % 28);
    std::snprintf(time, sizeof time, "%02d%02d30", i / 60 % 24, i % 60);
    const std::string c = call + std::to_string(i);
    return "<CALL:" + std::to_string(c.size()) + ">" + c + "<QSO_DATE:8>" + date + "<TIME_ON:6>" +
           time + "<FREQ:6>14.070<MODE:4>BPSK<EOR>\n";
}

std::string Lines(int n, const char* call = "A") {
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += Line(i, call);
    }
    return Crlf(text);
}

// The <EOH> tag closes an empty header, so the records start right behind it.
std::string Adifs(int n, const char* call = "B") {
    std::string text = "<EOH>\n";
    for (int i = 0; i < n; ++i) {
        text += Adif(i, call);
    }
    return text;
}

// A real file writer that takes some bytes and then fails like a full disk:
// what reached the file stays there, as it would on a real disk.
class PartialDiskWriter : public TextWriter {
public:
    // Takes ownership of the real writer; room is the number of bytes that may still be written
    // before the failure.
    PartialDiskWriter(std::unique_ptr<FileTextWriter> file, std::size_t room)
        : file_(std::move(file)), room_(room) {}
    void Write(std::string_view text) override {
        // A text that fits exactly still passes; only a larger one fails. With 10 bytes of room
        // left and a 60-byte text, the first 10 bytes go to the file and the rest is lost. The
        // Commit before the throw gets those bytes out of the writer and into the file, so the job
        // under test has to deal with a partial file that really exists.
        if (text.size() > room_) {
            file_->Write(text.substr(0, room_));
            file_->Commit();
            throw LogFileError("Cannot write: No space left on device");
        }
        room_ -= text.size();
        file_->Write(text);
    }
    void Commit() override { file_->Commit(); }

private:
    std::unique_ptr<FileTextWriter> file_;
    std::size_t room_;
};

// The room is captured by value, so every file made through this factory starts with the full
// allowance. If the real file cannot be created, the null pointer and the error text go back to
// the job unchanged.
WriterFactory PartialDiskAfter(std::size_t room) {
    return [room](const fs::path& path, std::string& error) -> std::unique_ptr<TextWriter> {
        auto file = FileTextWriter::Create(path, error);
        if (!file) {
            return nullptr;
        }
        return std::make_unique<PartialDiskWriter>(std::move(file), room);
    };
}

std::vector<std::string> Leftovers(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The size test keeps name.size() - 4 from wrapping around for short names. It also means
        // a file called just ".tmp" is not counted. Only the directory itself is searched, not its
        // subdirectories.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            names.push_back(name);
        }
    }
    return names;
}

TEST(LogExchangeSafety, TheLogIsNeverItsOwnExportOrImport) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const std::string before = Lines(50);
    WriteFile(log, before);
    fs::create_hard_link(log, dir / "hard.log");
    fs::create_symlink(log, dir / "soft.adi");
    // Four names for one file. Comparing path texts would only catch the first: the "." spelling
    // needs normalising, the symbolic link needs resolving, and the hard link can only be
    // recognised by the identity of the file itself.
    const fs::path spellings[] = {log, dir / "hard.log", dir / "soft.adi",
                                  dir / "." / "Varkona.log"};
    for (const auto& target : spellings) {
        // An export onto the log would replace the contacts with ADIF text, so it has to be
        // refused before anything is written.
        const ExportSummary e = ExportAdif(log, target);
        EXPECT_FALSE(e.ok) << target;
        EXPECT_NE(e.error.find("the log itself"), std::string::npos) << e.error;
        EXPECT_EQ(ReadFile(log), before) << target;

        // Both calls run while the list is built, before the first pass of the loop, so the checks
        // inside see the state after both. Result 2 is the code for an input that cannot be used.
        for (const MergeSummary& s : {ImportAdif(log, target), MergeLogFile(log, target)}) {
            EXPECT_EQ(s.result, 2) << target;
            EXPECT_NE(s.error.find("the log itself"), std::string::npos) << s.error;
        }
        EXPECT_EQ(ReadFile(log), before) << target;
    }
    // A successful import leaves a .bak copy of the old log, so its absence shows that the refusal
    // comes before that step.
    EXPECT_FALSE(fs::exists(dir / "Varkona.log.bak"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(LogExchangeSafety, AFailedExportKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, Lines(300));
    const auto target = dir / "out.adi";
    const std::string old = "an older export that must survive\n";
    WriteFile(target, old);
    ::chmod(target.c_str(), 0600);

    // The 300 records need well over 100 bytes each, so 2000 bytes run out early in the export.
    // The old file must survive because the new text goes to a temporary file that only replaces
    // the target once it is complete.
    const ExportSummary failed = ExportAdif(log, target, PartialDiskAfter(2000));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());

    // A good export replaces it in one step and keeps its permissions; an
    // export through a symbolic link replaces the file the link names.
    fs::create_symlink(target, dir / "link.adi");
    // Replacing the path as given would turn the link into a plain file and leave the old target
    // untouched. The checks below therefore look at both: the link is still a link, and the new
    // records are in the file behind it.
    const ExportSummary ok = ExportAdif(log, dir / "link.adi");
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.exported, 300u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.adi"));
    // A299 is the last of the 300 calls, so finding it shows the export reached the end of the
    // log.
    EXPECT_NE(ReadFile(target).find("<CALL:4>A299"), std::string::npos);
    // The mode was set to 0600 above. A freshly made file would get its mode from the creation
    // default and the umask, so the exporter has to carry the old mode over, or a private file
    // could become readable to others.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(LogExchangeSafety, FailedOrCancelledJobsLeaveEverythingAsItWas) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const std::string before = Lines(2000);
    WriteFile(log, before);
    WriteFile(dir / "in.adi", Adifs(2000));
    WriteFile(dir / "other.log", Lines(2000, "C"));
    WriteFile(dir / "out.adi", "old export\n");

    // A full disk half-way through the rewrite of the log.
    MergeSummary s = ImportAdif(log, dir / "in.adi", PartialDiskAfter(30000));
    EXPECT_EQ(s.result, 3);
    s = MergeLogFile(log, dir / "other.log", PartialDiskAfter(30000));
    EXPECT_EQ(s.result, 3);
    EXPECT_EQ(ReadFile(log), before);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());

    // Cancelled after a few progress reports; the reports count up to the size.
    int calls = 0;
    std::uint64_t lastDone = 0;
    bool rising = true;
    // Returning false asks the job to stop. The fifth call is the first to do so, and the count of
    // exactly 5 below shows that no report follows the refusal. The rising flag is read only after
    // the first import: lastDone is not reset, so it has no meaning for the later jobs.
    const JobProgress stopSoon = [&](std::uint64_t done, std::uint64_t total) {
        rising = rising && done >= lastDone && done <= total;
        lastDone = done;
        return ++calls < 5;
    };
    s = ImportAdif(log, dir / "in.adi", DefaultWriterFactory(), stopSoon);
    EXPECT_EQ(s.result, 4);
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(rising);
    calls = 0;
    s = MergeLogFile(log, dir / "other.log", DefaultWriterFactory(), stopSoon);
    EXPECT_EQ(s.result, 4);
    calls = 0;
    // An export reports a cancel through its own flag next to ok, since ExportSummary is checked
    // by ok and cancelled and not by a result number.
    const ExportSummary e = ExportAdif(log, dir / "out.adi", DefaultWriterFactory(), stopSoon);
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.cancelled);
    EXPECT_EQ(ReadFile(log), before);
    EXPECT_EQ(ReadFile(dir / "out.adi"), "old export\n");
    // Neither the full disk nor the cancels may get as far as leaving a backup copy.
    EXPECT_FALSE(fs::exists(dir / "Varkona.log.bak"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());

    // Run to the end, the reports finish at the full size.
    std::uint64_t finalDone = 0, finalTotal = 0;
    // The total is the size of the input in bytes, not a number of records, and the last report
    // must reach it, or a progress display would stop short. All 2000 records count as added
    // because their start times lie 30 seconds off those of the log.
    s = ImportAdif(log, dir / "in.adi", DefaultWriterFactory(),
                   [&](std::uint64_t done, std::uint64_t total) {
                       finalDone = done;
                       finalTotal = total;
                       return true;
                   });
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, 2000u);
    EXPECT_EQ(finalTotal, fs::file_size(dir / "in.adi"));
    EXPECT_EQ(finalDone, finalTotal);
}

TEST(LogExchangeSafety, InputWithoutRecordsOrNoPlainFileLeavesTheLogUntouched) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const std::string before = Lines(3);
    WriteFile(log, before);
    std::mt19937 rng(17);
    std::string noise(4096, '\0');
    for (char& c : noise) {
        c = static_cast<char>(rng() & 0xff);
        // Without '<' no ADIF tag can appear by chance, so the file surely holds no record
        // whatever the random bytes are. The fixed seed repeats the same noise in each run.
        if (c == '<') {
            c = ' ';
        }
    }
    WriteFile(dir / "noise.bin", noise);
    WriteFile(dir / "empty.adi", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case {
        fs::path file;
        int result;
        const char* says;
    };
    // Two kinds of refusal: 5 for a plain file that was read and held no record, 2 for something
    // that is not a plain file. The second kind must be turned away before reading, because
    // /dev/zero never ends and opening a FIFO for reading normally blocks until a writer appears.
    const Case cases[] = {
        {dir / "empty.adi", 5, "holds no ADIF record"},
        {dir / "noise.bin", 5, "holds no ADIF record"},
        {DataFile("no-records.adi"), 5, "holds no ADIF record"},
        {"/dev/null", 2, "not a plain file"},
        {"/dev/zero", 2, "not a plain file"},
        {dir / "fifo", 2, "not a plain file"},  // no writer: must not wait for one
        {dir.Path(), 2, "not a plain file"},
    };
    for (const Case& c : cases) {
        const MergeSummary s = ImportAdif(log, c.file);
        EXPECT_EQ(s.result, c.result) << c.file;
        EXPECT_NE(s.error.find(c.says), std::string::npos) << c.file << ": " << s.error;
        EXPECT_EQ(s.added, 0u);
    }
    // The same empty file given to the merge fails with the same code but names log lines, not
    // ADIF records, as what is missing.
    const MergeSummary m = MergeLogFile(log, dir / "empty.adi");
    EXPECT_EQ(m.result, 5);
    EXPECT_NE(m.error.find("holds no log line"), std::string::npos) << m.error;
    EXPECT_EQ(ReadFile(log), before);
    EXPECT_FALSE(fs::exists(dir / "Varkona.log.bak"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}

TEST(LogExchangeSafety, InvalidDatesAndTimesAreCountedWithTheirRecordAndField) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    // Takes the tag lengths from the values themselves, so a bad date or time is still correctly
    // framed, for instance <QSO_DATE:7>2024011. A rejection thus comes from checking the value and
    // not from a reader that lost its place.
    auto rec = [](const char* date, const char* time, const char* call) {
        return std::string("<CALL:") + std::to_string(std::strlen(call)) + ">" + call +
               "<QSO_DATE:" + std::to_string(std::strlen(date)) + ">" + date +
               "<TIME_ON:" + std::to_string(std::strlen(time)) + ">" + time +
               "<FREQ:6>14.070<EOR>\n";
    };
    // Valid records have calls starting with OK, invalid ones with X, which the last check of this
    // test uses. "+2024011" is eight characters long, so a length check alone would let it pass,
    // and a lenient number parser would accept the sign.
    WriteFile(dir / "in.adi", rec("20241231", "235959", "OK1") +     // 1
                                  rec("20241232", "120000", "X2") +  // 2: day 32
                                  rec("20240230", "1200", "X3") +    // 3: no 30 February
                                  rec("20240229", "1200", "OK4") +   // 4: leap day
                                  rec("99991301", "1200", "X5") +    // 5: month 13
                                  rec("20240101", "256099", "X6") +  // 6: hour 25
                                  rec("20240101", "1260", "X7") +    // 7: minute 60
                                  rec("2024011", "1200", "X8") +     // 8: too short
                                  rec("+2024011", "1200", "X9") +    // 9: a sign
                                  rec("20230101", "12 00", "X10") +  // 10
                                  rec("18991231", "1200", "X11"));   // 11: before the log's day 0
    const MergeSummary s = ImportAdif(log, dir / "in.adi");
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, 2u);
    EXPECT_EQ(s.invalid, 9u);
    // Record numbers count from 1 and include the valid records, so a user can find the place in
    // the file: 1 and 4 are missing here because they were imported. Of date and time, the one at
    // fault is named.
    const std::vector<std::string> expected = {
        "record 2: QSO_DATE", "record 3: QSO_DATE", "record 5: QSO_DATE",
        "record 6: TIME_ON",  "record 7: TIME_ON",  "record 8: QSO_DATE",
        "record 9: QSO_DATE", "record 10: TIME_ON", "record 11: QSO_DATE"};
    ASSERT_EQ(s.problems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // rfind with position 0 can match only at the start, so this checks the prefix and leaves
        // the rest of the message open.
        EXPECT_EQ(s.problems[i].rfind(expected[i], 0), 0u) << s.problems[i];
    }
    const std::string text = ReadFile(log);
    EXPECT_NE(text.find("OK1;20241231235959;"), std::string::npos) << text;
    // A four-digit time gets 00 as its seconds: 1200 becomes 120000.
    EXPECT_NE(text.find("OK4;20240229120000;"), std::string::npos) << text;
    EXPECT_EQ(text.find(";X"), std::string::npos) << text;
}

// Files made to take the reader down slow paths: a value whose length ends in
// a long run of UTF-8 continuation bytes, and one record of very many empty
// fields. Each imports (or is rejected) as a whole; on a reader that rescans
// what it has read, these take minutes.
TEST(LogExchangeSafety, HostileAdifPatternsAreReadInOnePass) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, Lines(2));
    constexpr std::size_t kSize = 1 << 20;

    // The declared 2000 bytes cover 0xC3 and 1999 of the continuation bytes that follow, so the
    // value ends in the middle of the run. A reader that searches on for a character boundary
    // could walk through the whole megabyte.
    std::string continuation =
        "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.070"
        "<NAME:2000>\xc3";
    continuation.append(kSize, '\x80');
    continuation += "<EOR>\n";
    WriteFile(dir / "continuation.adi", continuation);
    MergeSummary s = ImportAdif(log, dir / "continuation.adi");
    EXPECT_EQ(s.result, 0) << s.error;
    // Whether the record is taken or rejected is left open; it must be counted once and must not
    // split into several.
    EXPECT_EQ(s.added + s.invalid, 1u);

    std::string empties = "<CALL:4>W1AW<QSO_DATE:8>20240102<TIME_ON:4>1200<FREQ:6>14.070";
    // Five bytes a field make about 209,700 empty fields before the loop passes 1 MiB.
    while (empties.size() < kSize) {
        empties += "<A:0>";
    }
    // The ordinary record behind the huge one shows that the reader finds the next record after
    // giving up on one, and does not drop the rest of the file.
    empties += "<EOR>\n" + Adif(5);
    WriteFile(dir / "empties.adi", empties);
    s = ImportAdif(log, dir / "empties.adi");
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, 1u);  // the record after the huge one
    EXPECT_EQ(s.invalid, 1u);
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0], "record 1: the record is too large");
}

TEST(LogExchangeSafety, StaleTemporaryIsRemovedOnlyWhenNoRewriteRuns) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log, Lines(3));
    const auto tmp = dir / "Varkona.log.tmp";
    WriteFile(tmp, "partial");

    // A rewrite in progress (it holds the lock) keeps its file.
    {
        // A flock lock belongs to the open file description, not to the process. A second open of
        // the log in this same process therefore meets the lock as another program would, and no
        // child process is needed. Closing fd releases it.
        const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        LogFile(log).RemoveStaleTemporary();
        EXPECT_TRUE(fs::exists(tmp));
        ::close(fd);
    }
    // Something else at that name is not ours to remove.
    fs::remove(tmp);
    // std::filesystem::remove would delete an empty directory as well as a file, so the cleanup
    // has to look at the type of what stands there before it removes anything.
    fs::create_directory(tmp);
    LogFile(log).RemoveStaleTemporary();
    EXPECT_TRUE(fs::is_directory(tmp));
    fs::remove(tmp);

    WriteFile(tmp, "partial");
    LogFile(log).RemoveStaleTemporary();
    EXPECT_FALSE(fs::exists(tmp));
    // With the lock free the leftover goes, but the log itself must stay as it was.
    EXPECT_EQ(ReadFile(log), Lines(3));
}

// A contact saved while a long import rewrites the log waits for it (the
// import keeps writing its temporary file) and lands in the new log.
TEST(LogExchangeSafety, ASaveWaitsForARunningImport) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    // The import has to last longer than the five seconds checked below. At 25 ms a report that
    // takes more than 200 progress reports, hence the large input.
    constexpr int kRecords = 64 * 260;
    WriteFile(log, Lines(kRecords));
    WriteFile(dir / "in.adi", Adifs(kRecords));
    // Set in the import thread by the first progress report and polled here, so the save cannot
    // begin before the import is under way. It is atomic because two threads use it; s needs no
    // such care, as it is read only after the join.
    std::atomic<bool> started{false};
    MergeSummary s;
    std::thread import([&] {
        s = ImportAdif(log, dir / "in.adi", DefaultWriterFactory(),
                       [&](std::uint64_t, std::uint64_t) {
                           started = true;
                           // Slower than the save's patience with a stuck lock.
                           std::this_thread::sleep_for(std::chrono::milliseconds(25));
                           return true;
                       });
    });
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto t0 = std::chrono::steady_clock::now();
    QsoRecord saved(0.0);
    saved.call = "SAVED";
    // Later than the records of both inputs, which lie in 2024, so the saved contact cannot share
    // a start time with one of them.
    saved.start = saved.end = logdate::FromCivil(2025, 6, 1, 12, 0, 0);
    std::string error;
    const bool ok = LogFile(log).Append(saved, &error);
    // Taken before the join, so it measures the wait inside Append and not the rest of the import.
    const auto waited = std::chrono::steady_clock::now() - t0;
    import.join();
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, static_cast<std::size_t>(kRecords));
    EXPECT_GT(waited, std::chrono::seconds(5));  // the import took longer than that
    const std::string text = ReadFile(log);
    // The rewrite puts a new file in place of the old one. A save that opened the log first and
    // wrote after the swap would land in the replaced file and be lost, although Append reported
    // success; the line must therefore be found in the file now at that path.
    EXPECT_NE(text.find(";SAVED;20250601120000;"), std::string::npos);
}

// Import, merge and export killed at random moments: afterwards the log and
// the export target are each either the old or the new file, and the next
// start leaves no temporary file.
TEST(LogExchangeSafety, KilledJobsLeaveOldOrNewFilesAndNoTemporary) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const auto target = dir / "out.adi";
    const std::string oldLog = Lines(3000);
    WriteFile(dir / "in.adi", Adifs(3000));
    WriteFile(dir / "other.log", Lines(3000, "C"));
    // The finished results, made once without interruption.
    WriteFile(log, oldLog);
    // These reference runs start from the same oldLog as the trials, so a job that gets to its end
    // in a trial must give exactly these bytes.
    ASSERT_EQ(ImportAdif(log, dir / "in.adi").result, 0);
    const std::string importedLog = ReadFile(log);
    WriteFile(log, oldLog);
    ASSERT_EQ(MergeLogFile(log, dir / "other.log").result, 0);
    const std::string mergedLog = ReadFile(log);
    WriteFile(log, oldLog);
    // One creation time for every export, so whole files compare.
    AdifExportOptions stamped;
    // The export otherwise stamps the current time into its header, and two complete exports would
    // differ.
    stamped.created = "20240601 120000";
    ASSERT_TRUE(ExportAdif(log, target, DefaultWriterFactory(), {}, stamped).ok);
    const std::string newExport = ReadFile(target);
    const std::string oldExport = "an older export\n";

    std::mt19937 rng(1234);
    // Nine trials run each of the three jobs three times: 0 imports, 1 merges, 2 exports.
    for (int trial = 0; trial < 9; ++trial) {
        WriteFile(log, oldLog);
        WriteFile(target, oldExport);
        const int job = trial % 3;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it neither returns into the test framework nor runs
        // the destructors of the objects it shares by copy with the parent, such as the TempDir
        // the parent still needs.
        if (pid == 0) {
            if (job == 0) {
                ImportAdif(log, dir / "in.adi");
            } else if (job == 1) {
                MergeLogFile(log, dir / "other.log");
            } else {
                ExportAdif(log, target, DefaultWriterFactory(), {}, stamped);
            }
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(rng() % 40000));
        ::kill(pid, SIGKILL);
        // The status is not checked: the delay is anything below 40 ms, and a child that finished
        // earlier is just as valid a case, with the new file as its result. Waiting is still
        // needed, so that the child is gone and its locks are released before the files are read.
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string nowLog = ReadFile(log);
        const std::string nowExport = ReadFile(target);
        const std::string& newLog = job == 0 ? importedLog : mergedLog;
        // Whole contents are compared, so a truncated or mixed file matches neither side. An
        // export only reads the log, so for job 2 nothing but the old log is accepted.
        EXPECT_TRUE(nowLog == oldLog || (job != 2 && nowLog == newLog))
            << "trial " << trial << ": " << nowLog.size();
        // The mirror image: only the export job may have changed the target.
        EXPECT_TRUE(nowExport == oldExport || (job == 2 && nowExport == newExport))
            << "trial " << trial << ": " << nowExport.size();
        // The next start (and the next export to the same file) clears up.
        LogFile(log).RemoveStaleTemporary();
        ASSERT_TRUE(ExportAdif(log, dir / "again.adi").ok);
        // Exports to the same target again, because the leftover of a killed export is cleared by
        // the next export to that file, while RemoveStaleTemporary deals with the one beside the
        // log.
        ASSERT_TRUE(ExportAdif(log, target).ok);
        EXPECT_TRUE(Leftovers(dir.Path()).empty()) << "trial " << trial;
    }
}

// A writer that kills its own process at a chosen step of a job: half-way
// through the writing, just before the file is flushed and closed, or just
// after (before the rename that puts it in place).
enum class KillAt { Writing, BeforeCommit, AfterCommit };

class KillingWriter : public TextWriter {
public:
    KillingWriter(std::unique_ptr<FileTextWriter> file, KillAt at)
        : file_(std::move(file)), at_(at) {}
    // Passes the text on before counting it, so the process dies with part of the output already
    // handed to the real writer. The jobs below write far more than 20,000 bytes, so the limit is
    // reached in the middle of them.
    void Write(std::string_view text) override {
        file_->Write(text);
        written_ += text.size();
        if (at_ == KillAt::Writing && written_ > 20000) {
            ::raise(SIGKILL);
        }
    }
    // The process does not survive this call in either case. The last raise needs no test of at_:
    // a Writing job has died before it gets here, a BeforeCommit one dies above, and AfterCommit
    // dies with the file complete and closed but still under its temporary name.
    void Commit() override {
        if (at_ == KillAt::BeforeCommit) {
            ::raise(SIGKILL);
        }
        file_->Commit();
        ::raise(SIGKILL);
    }

private:
    std::unique_ptr<FileTextWriter> file_;
    KillAt at_;
    std::size_t written_ = 0;
};

TEST(LogExchangeSafety, KilledAtChosenStepsLeaveOldFilesAndNoTemporary) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const auto target = dir / "out.adi";
    const std::string oldLog = Lines(2000);
    const std::string oldExport = "an older export\n";
    WriteFile(dir / "in.adi", Adifs(2000));
    WriteFile(dir / "other.log", Lines(2000, "C"));
    for (const KillAt at : {KillAt::Writing, KillAt::BeforeCommit, KillAt::AfterCommit}) {
        for (int job = 0; job < 3; ++job) {
            WriteFile(log, oldLog);
            WriteFile(target, oldExport);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Built in the child only, since a writer that kills its own process must not run
                // in the test process. The step is captured by value.
                const WriterFactory killing =
                    [at](const fs::path& path, std::string& error) -> std::unique_ptr<TextWriter> {
                    auto file = FileTextWriter::Create(path, error);
                    if (!file) {
                        return nullptr;
                    }
                    return std::make_unique<KillingWriter>(std::move(file), at);
                };
                if (job == 0) {
                    ImportAdif(log, dir / "in.adi", killing);
                } else if (job == 1) {
                    MergeLogFile(log, dir / "other.log", killing);
                } else {
                    ExportAdif(log, target, killing);
                }
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Shows that the kill really took place. A child that ran to its _exit(0) would end
            // normally, and the checks below would then say nothing about an interrupted job.
            EXPECT_TRUE(WIFSIGNALED(status)) << "job " << job;
            // Stricter than the test with random moments: even the latest step lies before the
            // rename, so the new contents are not accepted here.
            EXPECT_EQ(ReadFile(log), oldLog) << "job " << job;
            EXPECT_EQ(ReadFile(target), oldExport) << "job " << job;
            LogFile(log).RemoveStaleTemporary();
            // The repeat of the export removes what a killed export left beside its target; the
            // line before it does the same for the log.
            ASSERT_TRUE(ExportAdif(log, target).ok);
            EXPECT_TRUE(Leftovers(dir.Path()).empty()) << "job " << job;
        }
    }
}

}  // namespace
}  // namespace varkona
