/*
 * Tests the contact log on two levels: one contact as a line of text, and the file that holds
 * those lines. The line tests pass records through LogFile::Format and LogFile::Parse and compare
 * text or fields without touching the disk. The file tests work in a fresh TempDir and check what
 * is left there after reading, appending or rewriting. A rewrite has a fixed order:
 * CreateTemporary gives a writer, Write and Commit fill the temporary file, and
 * ReplaceWithTemporary puts it in the log's place and keeps the previous log as the backup.
 */
#include "logbook/LogFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"

namespace varkona {
namespace {

using test::Crlf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The call is in lower case so that the upper-casing done by Format shows. The end is left as the
// constructor sets it, which gives an empty minutes field.
QsoRecord ExampleRecord() {
    QsoRecord r(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    r.call = "n0call";
    // Half an hour after the start. Format writes the two dates only if they are later than the
    // start, and then only as a day, here 20030105.
    r.dateA = logdate::FromCivil(2003, 1, 5, 15, 0, 0);
    r.dateB = r.dateA;
    r.frequency = 14070000;
    r.mode = "BPSK";
    r.rstSent = "599";
    r.rstReceived = "579";
    r.name = "John";
    r.qth = "Kiev";
    r.notes = "tnx";
    return r;
}

TEST(LogFileFormat, WritesTheExampleLine) {
    QsoRecord r = ExampleRecord();
    EXPECT_EQ(
        LogFile::Format(r),
        "0;N0CALL;20030105143000;;20030105;20030105;0;14070000;;BPSK;599;579;;;John;Kiev;tnx;;;"
        "\n");
    // Format changes the record it is given: the call is now upper case in the caller's copy too,
    // not just in the line.
    EXPECT_EQ(r.call, "N0CALL");
}

TEST(LogFileFormat, EndMinutesDatesAndFrequencies) {
    QsoRecord r = ExampleRecord();
    // Times count in days, so 90 seconds are 90 / 86400. The line holds whole minutes: 90 seconds
    // are written as 1, and the end reads back 60 seconds after the start.
    r.end = r.start + 90.0 / 86400.0;
    r.dateA = r.start;        // not later than start: empty
    r.dateB = r.start - 1.0;  // earlier: empty
    r.frequency2 = 14071000;
    const std::string line = LogFile::Format(r);
    EXPECT_EQ(line.substr(0, 40), "0;N0CALL;20030105143000;1;;;0;14070000;;");
    // With a first frequency present, Format leaves the second one's field empty and also clears
    // it in the record, so 14071000 is gone after the call.
    EXPECT_EQ(r.frequency2, 0);

    QsoRecord back(0.0);
    ASSERT_TRUE(LogFile::Parse(line, ParseKind::Full, back));
    // An empty second frequency reads as a copy of the first.
    EXPECT_EQ(back.frequency2, 14070000);
    EXPECT_EQ(logdate::ToSeconds(back.end) - logdate::ToSeconds(back.start), 60);
    EXPECT_EQ(back.dateA, 0.0);

    // The reverse case: with no first frequency the second stands in for it, and 7035000 comes
    // back in both fields.
    r.frequency = 0;
    r.frequency2 = 7035000;
    ASSERT_TRUE(LogFile::Parse(LogFile::Format(r), ParseKind::Full, back));
    EXPECT_EQ(back.frequency, 7035000);
    EXPECT_EQ(back.frequency2, 7035000);
}

TEST(LogFileParse, RoundTripKeepsEveryField) {
    QsoRecord r = ExampleRecord();
    r.number = 17;
    // Exactly 60 minutes, so the whole-minute field loses nothing and the end can be compared to
    // the second.
    r.end = r.start + 3600.0 / 86400.0;
    r.text1 = "a";
    r.text2 = "b";
    r.text3 = "c";
    r.text4 = "d";
    r.text5 = "e";
    r.name = "Jürgen";
    // Both dates fall on days after the start. Midnight of 6 January is still later than 14:30 on
    // the 5th, so the parsed record formats to the same line although the 9:00 is lost.
    r.dateA = logdate::FromCivil(2003, 1, 6, 9, 0, 0);  // read back as midnight of that day
    r.dateB = logdate::FromCivil(2003, 2, 1);
    const std::string line = LogFile::Format(r);
    QsoRecord back(0.0);
    ASSERT_TRUE(LogFile::Parse(line, ParseKind::Full, back));
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(LogFile::Format(back), line);
    EXPECT_EQ(back.number, 17);
    EXPECT_EQ(back.name, "Jürgen");
    // Times are fractions of a day held in doubles, so they are compared through ToSeconds instead
    // of directly.
    EXPECT_EQ(logdate::ToSeconds(back.start), logdate::ToSeconds(r.start));
    EXPECT_EQ(logdate::ToSeconds(back.end), logdate::ToSeconds(r.end));
    EXPECT_EQ(logdate::ToSeconds(back.dateA), logdate::ToSeconds(logdate::FromCivil(2003, 1, 6)));
}

// Every line the log can read comes back from a rewrite as it was written
// the first time: reading and writing again changes nothing.
TEST(LogFileParse, RewritingIsStable) {
    struct Case {
        const char* line;
        const char* first;  // what the first rewrite makes of it; nullptr: the line itself
    };
    // Values out of range are carried over: in 20241332250000 month 13 becomes January 2025, day
    // 32 becomes 1 February, and hour 25 becomes 01:00 on the 2nd. Results outside the years 0000
    // to 9999 stop at the nearest end, so 99991231235960 becomes 99991231235959 and not the year
    // 10000. Minutes that are no number turn into an empty field, 99999999999 into 0, and a date
    // before the start is dropped.
    const Case cases[] = {
        {"0;W1AW;17500101120000;;;;0;14070000;;BPSK;;;;;;;;;;\n", nullptr},
        {"0;W1AW;18991229235959;5;;;0;14070000;;BPSK;;;;;;;;;;\n", nullptr},
        {"0;W1AW;18000101000000;;18991231;;0;14070000;;;;;;;;;;;;\n", nullptr},
        {"0;W1AW;20240101120000;;20240102;20240103;0;7035000;;;;;;;;;;;;\n", nullptr},
        {"0;W1AW;20240101120000;;20231231;;0;7035000;;;;;;;;;;;;\n",
         "0;W1AW;20240101120000;;;;0;7035000;;;;;;;;;;;;\n"},
        {"1;w1aw;20241332250000;x;;;99999999999;-5;;;;;;;;;;;;\n",
         "1;W1AW;20250202010000;;;;0;-5;;;;;;;;;;;;\n"},
        {"0;A;00000000000000;;;;0;0;;;;;;;;;;;;\n", "0;A;00000101000000;;;;0;0;;;;;;;;;;;;\n"},
        {"0;A;99991231235960;;;;0;0;;;;;;;;;;;;\n", "0;A;99991231235959;;;;0;0;;;;;;;;;;;;\n"},
        {"0;A;99991201000000;;99991301;;0;0;;;;;;;;;;;;\n",
         "0;A;99991201000000;;99991231;;0;0;;;;;;;;;;;;\n"},
    };
    for (const Case& c : cases) {
        QsoRecord r(0.0);
        ASSERT_TRUE(LogFile::Parse(c.line, ParseKind::Full, r)) << c.line;
        const std::string once = LogFile::Format(r);
        EXPECT_EQ(once, c.first != nullptr ? c.first : c.line);
        // Each pass must reproduce the first rewrite exactly, which is what makes any further
        // rewrite a repetition of the same step.
        for (int i = 0; i < 3; ++i) {
            QsoRecord again(0.0);
            ASSERT_TRUE(LogFile::Parse(once, ParseKind::Full, again)) << once;
            EXPECT_EQ(LogFile::Format(again), once) << c.line;
        }
    }
}

TEST(LogFileParse, AcceptsAndRejectsLines) {
    struct Case {
        const char* line;
        bool full;
        bool startOnly;
    };
    // A readable line has 19 separators, that is 20 fields, and a start made of six numbers. Both
    // kinds of parse insist on this; they differ only for a bad contact number, which StartOnly
    // does not look at.
    const Case cases[] = {
        {"0;N0CALL;20030105143000;;;;;;;;;;;;;;;;;", true, true},
        {"0;N0CALL;20030105143000;;;;;;;;;;;;;;;;", false, false},  // 18 separators
        {"0;N0CALL;200301051430;;;;;;;;;;;;;;;;;", false, false},   // five numbers
        {"x;N0CALL;20030105143000;;;;;;;;;;;;;;;;;", false, true},  // number only read in full
        {"", false, false},
    };
    for (const Case& c : cases) {
        QsoRecord r(0.0);
        EXPECT_EQ(LogFile::Parse(c.line, ParseKind::Full, r), c.full) << c.line;
        // The flag in the record has to agree with the return value, also after a failure. It is
        // checked before the StartOnly parse reuses the same record.
        EXPECT_EQ(r.valid, c.full) << c.line;
        EXPECT_EQ(LogFile::Parse(c.line, ParseKind::StartOnly, r), c.startOnly) << c.line;
    }
    // What empty fields read as: frequencies are 0, and without minutes the end equals the start.
    QsoRecord r(0.0);
    ASSERT_TRUE(LogFile::Parse("0;N0CALL;20030105143000;;;;;;;;;;;;;;;;;", ParseKind::Full, r));
    EXPECT_EQ(r.frequency, 0);
    EXPECT_EQ(r.frequency2, 0);
    EXPECT_EQ(r.end, r.start);
    EXPECT_EQ(logdate::Format(r.start, "%Y-%m-%d %H:%M:%S"), "2003-01-05 14:30:00");
}

TEST(LogFileFormat, TypedSeparatorsAndLineBreaksCannotSplitTheLine) {
    QsoRecord r = ExampleRecord();
    r.name = "Bob; Alice";
    r.qth = "Kiev\r\nUkraine";
    r.notes = "a;b\nc";
    r.call = "n0;call";
    const std::string line = LogFile::Format(r);
    // A line has 19 separators and one line end whatever was typed. Format turns a semicolon into
    // a comma and a line break into a space, with CR LF giving one space and not two.
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 19);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    QsoRecord back(0.0);
    ASSERT_TRUE(LogFile::Parse(line, ParseKind::Full, back));
    EXPECT_EQ(back.call, "N0,CALL");
    EXPECT_EQ(back.name, "Bob, Alice");
    EXPECT_EQ(back.qth, "Kiev Ukraine");
    EXPECT_EQ(back.notes, "a,b c");
    EXPECT_EQ(back.text5, "");
}

TEST(LogFile, ReadingAnAbsentLogCreatesAnEmptyOne) {
    TempDir dir;
    LogFile log(dir / "Varkona.log");
    QsoRecord r(0.0);
    // Without a filter Scan would accept the first contact. It returns false here because the log
    // it has just created holds none.
    EXPECT_FALSE(log.Scan(std::nullopt, r));
    log.Close();
    EXPECT_TRUE(std::filesystem::exists(dir / "Varkona.log"));
    EXPECT_EQ(std::filesystem::file_size(dir / "Varkona.log"), 0u);
}

TEST(LogFile, AppendWritesCrLfAndNeverJoinsAnUnterminatedLine) {
    TempDir dir;
    const auto path = dir / "Varkona.log";
    // The last line has no line end. Append has to add CR LF before its own line, or the two
    // contacts would run together into one line with too many separators.
    WriteFile(path, "0;OLD;20030101000000;;;;;;;;;;;;;;;;;");
    LogFile log(path);
    QsoRecord r = ExampleRecord();
    ASSERT_TRUE(log.Append(r));
    EXPECT_EQ(
        ReadFile(path),
        "0;OLD;20030101000000;;;;;;;;;;;;;;;;;\r\n"
        "0;N0CALL;20030105143000;;20030105;20030105;0;14070000;;BPSK;599;579;;;John;Kiev;tnx;;;"
        "\r\n");

    std::string error;
    LogFile bad(dir.Path());  // a folder cannot be a log
    EXPECT_FALSE(bad.Append(r, &error));
    EXPECT_FALSE(error.empty());
}

TEST(LogFile, ScanFiltersOnUpperCaseCopiesAndStopsAtABrokenLine) {
    TempDir dir;
    const auto path = dir / "Varkona.log";
    WriteFile(path, Crlf("0;N0CALL;20030105143000;;;;;;;;;;;;;;;;;\n"
                         "0;W1AW;20030105143100;;;;;;;;;;;;;;;;;\n"
                         "0;DL1ABC;20030105143200;;;;;;;;;;;;;;;worked n0cal before;;;\n"
                         "0;N0CA;20030105143300;;;;;;;;;;;;;;;;;\n"
                         "N0CAL broken line\n"
                         "0;N0CALL;20030105143400;;;;;;;;;;;;;;;;;\n"));
    LogFile log(path);
    std::vector<std::string> calls;
    QsoRecord r(0.0);
    // The filter is looked for in the whole line without regard to case, so DL1ABC matches through
    // its notes, while N0CA lacks the final L. The broken line contains N0CAL but cannot be
    // parsed, and the scan ends there without reaching the last contact.
    for (bool ok = log.Scan(std::string("n0cal"), r); ok; ok = log.Next(r)) {
        calls.push_back(r.call);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"N0CALL", "DL1ABC"}));

    calls.clear();
    // A new Scan on the same object starts from the top again: W1AW is the second line, well
    // before the point where the previous scan stopped.
    for (bool ok = log.Scan(std::string("W1AW"), r); ok; ok = log.Next(r)) {
        calls.push_back(r.call);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"W1AW"}));
}

TEST(LogFile, ReplaceKeepsTheBackupAndRemovesTheTemporaryFile) {
    TempDir dir;
    const auto path = dir / "Varkona.log";
    WriteFile(path, "old\r\n");
    // An earlier backup is already there and must give way to the log being replaced now.
    WriteFile(dir / "Varkona.log.bak", "older\r\n");
    LogFile log(path);
    std::string error;
    auto out = log.CreateTemporary(DefaultWriterFactory(), error);
    ASSERT_TRUE(out) << error;
    out->Write("new\n");
    out->Commit();
    log.ReplaceWithTemporary(".bak");
    EXPECT_EQ(ReadFile(path), "new\r\n");
    EXPECT_EQ(ReadFile(dir / "Varkona.log.bak"), "old\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.tmp"));
}

// Whatever stands where the log should be, nothing but a regular file is
// read, appended to or rewritten; the thing itself is left as it was.
TEST(LogFile, OnlyARegularFileIsTakenAsTheLog) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* error;  // part of the message
    };
    const Case cases[] = {
        {"device", [&] { std::filesystem::create_symlink("/dev/null", log); },
         "/dev/null: not a regular file"},
        {"fifo", [&] { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); }, "not a regular file"},
        {"socket",
         [&] {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             // Zeroing the address and copying at most one byte less than the array keeps the path
             // terminated. The socket's entry in the folder outlives close, so it is still there
             // for the checks.
             sockaddr_un addr = {};
             addr.sun_family = AF_UNIX;
             std::strncpy(addr.sun_path, log.c_str(), sizeof addr.sun_path - 1);
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             close(fd);
         },
         "not a regular file"},
        {"link to a fifo",
         [&] {
             ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
             std::filesystem::create_symlink("pipe", log);
         },
         "not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(log); }, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a symbolic link itself and not what it points to, so clearing up
        // after the first case does not touch /dev/null.
        std::filesystem::remove_all(log);
        std::filesystem::remove_all(dir / "pipe");
        c.make();
        struct stat before {};
        // lstat looks at the link and not at its target, so the comparison below also notices a
        // link that was replaced by a file.
        ASSERT_EQ(lstat(log.c_str(), &before), 0);
        LogFile file(log);
        std::string error;
        // Opening a FIFO in the ordinary blocking way waits for the other end, and the test would
        // hang here instead of failing.
        EXPECT_FALSE(file.LockForRewrite(&error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        error.clear();
        EXPECT_FALSE(file.OpenForReading(&error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        QsoRecord r = ExampleRecord();
        error.clear();
        EXPECT_FALSE(file.Append(r, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_FALSE(file.Scan(std::nullopt, r));
        file.RemoveStaleTemporary();
        struct stat after {};
        ASSERT_EQ(lstat(log.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        // A refused log must not leave a temporary or backup file beside it either.
        for (const char* extra : {".tmp", ".bak", ".old"}) {
            EXPECT_FALSE(std::filesystem::exists(log.string() + extra)) << extra;
        }
    }
}

// A log reached through symbolic links is written where they point, the
// links staying links, also when the target does not exist yet.
TEST(LogFile, SymbolicLinksAreWrittenThrough) {
    TempDir dir;
    std::filesystem::create_directory(dir / "sync");
    struct Case {
        const char* name;
        std::filesystem::path target;
        bool targetExists;
    };
    for (const Case& c : {Case{"good", dir / "sync" / "good.log", true},
                          Case{"dangling", dir / "sync" / "new.log", false}}) {
        SCOPED_TRACE(c.name);
        const auto link = dir / (std::string(c.name) + ".log");
        const auto hop = dir / (std::string(c.name) + "-hop.log");
        if (c.targetExists) {
            WriteFile(c.target, "0;OLD;20030101000000;;;;;;;;;;;;;;;;;\r\n");
        }
        std::filesystem::create_symlink(c.target, hop);
        // The chain is link, hop, target. The relative hop has to be resolved against the folder
        // of the link, not against the working directory.
        std::filesystem::create_symlink(hop.filename(), link);  // a relative second hop
        LogFile file(link);
        // The path is already resolved through both links, also for the dangling case, where
        // Append then creates the target.
        EXPECT_EQ(file.Path(), c.target);
        QsoRecord r = ExampleRecord();
        std::string error;
        ASSERT_TRUE(file.Append(r, &error)) << error;
        // A rewrite, as import and the log browser do it.
        ASSERT_TRUE(file.LockForRewrite(&error)) << error;
        auto out = file.CreateTemporary(DefaultWriterFactory(), error);
        ASSERT_TRUE(out) << error;
        out->Write("new\n");
        out->Commit();
        file.ReplaceWithTemporary(".bak");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_TRUE(std::filesystem::is_symlink(hop));
        EXPECT_EQ(ReadFile(c.target), "new\r\n");
        // The backup lies beside the target, not beside the link, and holds the contact appended
        // before the rewrite.
        EXPECT_NE(ReadFile(c.target.string() + ".bak").find("N0CALL"), std::string::npos);
    }
}

// A process killed at any moment of a rewrite leaves the old or the new log,
// complete, never none and never a part.
TEST(LogFile, KillDuringRewritesAlwaysLeavesACompleteLog) {
    TempDir dir;
    const auto path = dir / "Varkona.log";
    std::string a, b;
    // 2000 lines make each write long enough to be interrupted. The two texts differ in every
    // line, so a mixture of them could not pass for either.
    for (int i = 0; i < 2000; ++i) {
        a += "0;A" + std::to_string(i) + ";20030105143000;;;;;;;;;;;;;;;;;\n";
        b += "0;B" + std::to_string(i) + ";20030105143000;;;;;;;;;;;;;;;;;\n";
    }
    WriteFile(path, Crlf(a));
    for (int round = 0; round < 12; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child rewrites until it is killed, beginning with b because the log starts out
            // as a. It must not return from here, or it would run the rest of the tests as a
            // second process; hence also _exit.
            for (int i = 0;; ++i) {
                LogFile log(path);
                std::string error;
                auto out = log.CreateTemporary(DefaultWriterFactory(), error);
                if (!out) {
                    ::_exit(1);
                }
                out->Write(i % 2 == 0 ? b : a);
                out->Commit();
                log.ReplaceWithTemporary(".bak");
            }
        }
        ::usleep(static_cast<useconds_t>(3000 + round * 1700));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Read only after waitpid, when the child is gone and can no longer change the file. The
        // delay grows from 3 ms to 21.7 ms over the rounds, so the kill lands at different points
        // of the rewrite.
        const std::string now = ReadFile(path);
        EXPECT_TRUE(now == Crlf(a) || now == Crlf(b)) << "round " << round << ": " << now.size();
    }
}

}  // namespace
}  // namespace varkona
