/*
 * Checks what ADIF import, log merge and ADIF export produce: the records and their order, the
 * counts in the summaries and, in many cases, the exact bytes of the files. The tests build small
 * inputs in a temporary directory, run a job and compare its summary with the log, read either as
 * raw text or as records through SearchLog. Line and Adif give the two input formats the same
 * frequency and mode, so the start time alone decides where a record lands and whether it is a
 * duplicate. Export tests close the circle by importing the result into a new log.
 */
#include "logbook/LogExchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "LogTestUtil.h"
#include "logbook/LogBrowser.h"
#include "logbook/LogFile.h"

namespace varkona {
namespace {

using test::Crlf;
using test::DataFile;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Start must be the full 14 digits. The line ends in a bare newline, so callers wrap the joined
// text in Crlf to get the form the log is stored in.
std::string Line(const std::string& call, const std::string& start, const std::string& name = "") {
    return "0;" + call + ";" + start + ";;;;0;14070000;;BPSK;599;599;;;" + name + ";;;;;\n";
}

// Only the call may vary in length; the tags for date and time state 8 and 6 characters, so the
// arguments must have just that many. The 14.070 MHz correspond to the 14070000 Hz in Line, which
// lets an imported record equal a Line byte for byte.
std::string Adif(const std::string& call, const std::string& date, const std::string& time) {
    return "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>" + date +
           "<TIME_ON:6>" + time + "<FREQ:6>14.070<MODE:4>BPSK<EOR>\n";
}

// Keeps the order in which SearchLog returns the records, so comparing the result also checks
// where the merge put each one.
std::vector<std::string> Calls(const std::filesystem::path& log) {
    std::vector<std::string> calls;
    for (const auto& r : SearchLog(log, kWholeLog)) {
        calls.push_back(r.call);
    }
    return calls;
}

TEST(ImportAdif, MergesByStartTimeAndDropsEqualStartTimes) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    // The log has contacts at 10:00, 12:00 and 14:00, leaving gaps for the import to fill.
    WriteFile(log, Crlf(Line("A1", "20240101100000") + Line("A3", "20240101120000") +
                        Line("A5", "20240101140000")));
    // The ADIF file is not sorted: B0 comes last and lands after the log's end.
    WriteFile(dir / "in.adi",
              "<EOH>\n" + Adif("B2", "20240101", "110000") +
                  Adif("B3", "20240101", "120000") +  // same start as A3
                  Adif("B3S", "20240101", "120001") + Adif("B4", "20240101", "130000") +
                  Adif("B6", "20240102", "000000") + Adif("B0", "20230101", "000000"));
    const MergeSummary s = ImportAdif(log, dir / "in.adi");
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, 5u);
    EXPECT_EQ(s.duplicates, 1u);
    EXPECT_EQ(s.invalid, 0u);
    // The merge goes through both files once, in their own order. B2 at 11:00 goes before A3, B3
    // at 12:00 equals A3 and is dropped, B3S one second later is kept, B4 goes before A5, and B6
    // follows the end. B0 from 2023 comes up when the log has already been passed, so it is
    // appended and not sorted in.
    EXPECT_EQ(Calls(log),
              (std::vector<std::string>{"A1", "B2", "A3", "B3S", "B4", "A5", "B6", "B0"}));
    // The backup holds the log as it was before the import, including its line endings.
    EXPECT_EQ(ReadFile(dir / "Varkona.log.bak"),
              Crlf(Line("A1", "20240101100000") + Line("A3", "20240101120000") +
                   Line("A5", "20240101140000")));
    EXPECT_FALSE(std::filesystem::exists(dir / "Varkona.log.tmp"));
}

TEST(ImportAdif, IntoAnEmptyLogKeepsFileOrder) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    // No log exists yet, so the import has to create it. With nothing to merge against, the later
    // contact stays first, as in the input.
    WriteFile(dir / "in.adi", Adif("C2", "20240102", "000000") + Adif("C1", "20240101", "000000"));
    const MergeSummary s = ImportAdif(log, dir / "in.adi");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(Calls(log), (std::vector<std::string>{"C2", "C1"}));
}

// Files as common loggers and QSL services write them: every valid record
// arrives once and the others are counted.
TEST(ImportAdif, RealWorldFiles) {
    struct Case {
        const char* file;
        std::size_t added;
        std::size_t invalid;
        std::vector<std::string> calls;
        const char* lookFor;  // a text the imported log must hold
    };
    // The texts to look for are pieces of log lines and show the conversions: frequencies in MHz
    // become whole Hz, a missing mode stays an empty field, and Latin-1 names arrive as UTF-8. The
    // CRLF and LF files must give the same result.
    const Case cases[] = {
        {"lowercase-tags.adi", 2, 0, {"DL1AB", "W1AW"}, ";20240301121530;;;;0;7070000;;PSK;"},
        {"no-header.adi", 2, 0, {"G4ABCD", "K1XX"}, ";7035000;;BPSK;"},
        {"preamble.adi", 1, 0, {"F5XYZ"}, ";Pierre;"},
        {"data-types.adi", 2, 0, {"EA3XY", "EA3XZ"}, ";21070000;;;599;"},
        {"crlf.adi", 2, 0, {"OH2AA", "OH2BB"}, ";two lines;"},
        {"lf.adi", 2, 0, {"OH2AA", "OH2BB"}, ";two lines;"},
        {"utf8.adi", 2, 0, {"DK1AA", "HB9AA"}, ";Ueli;Zürich;"},
        {"latin1.adi", 1, 0, {"DK1AB"}, ";Jürgen;Köln 12;"},
        {"comments-and-invalid.adi", 1, 4, {"OK1AB"}, ";20240308110000;"},
    };
    // A new directory for each case, so the start times of one file cannot turn records of the
    // next into duplicates.
    for (const Case& c : cases) {
        TempDir dir;
        const auto log = dir / "Varkona.log";
        const MergeSummary s = ImportAdif(log, DataFile(c.file));
        EXPECT_EQ(s.result, 0) << c.file << ": " << s.error;
        EXPECT_EQ(s.added, c.added) << c.file;
        EXPECT_EQ(s.invalid, c.invalid) << c.file;
        EXPECT_EQ(Calls(log), c.calls) << c.file;
        EXPECT_NE(ReadFile(log).find(c.lookFor), std::string::npos) << c.file << "\n"
                                                                    << ReadFile(log);
        // Importing the same file again adds nothing.
        const MergeSummary again = ImportAdif(log, DataFile(c.file));
        EXPECT_EQ(again.added, 0u) << c.file;
        EXPECT_EQ(again.duplicates, c.added) << c.file;
    }
}

TEST(MergeLogFile, CopiesLinesAndDropsBrokenLogLinesOnlyWhileMerging) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log,
              Crlf(Line("A1", "20240101100000") + "broken early\n" + Line("A3", "20240101120000") +
                   Line("A5", "20240101140000") + "broken late\n"));
    // The name of B4 holds the single Latin-1 byte 0xFC, which is not valid UTF-8; the expected
    // log has it as UTF-8.
    WriteFile(dir / "other.log", Crlf(Line("B2", "20240101110000", "Bob") +
                                      Line("B3", "20240101120000") + "not a line\n" +
                                      Line("B4", "20240101130000",
                                           "J\xfc"
                                           "rgen")));
    const MergeSummary s = MergeLogFile(log, dir / "other.log");
    EXPECT_EQ(s.result, 0) << s.error;
    EXPECT_EQ(s.added, 2u);
    EXPECT_EQ(s.duplicates, 1u);
    EXPECT_EQ(s.invalid, 1u);
    // Only "broken early" counts. It lies between A1 and A3, where the merge still has to read
    // start times to place the input. B4 at 13:00 is the last input record and goes before A5;
    // after that the rest of the log is copied unread, so "broken late" stays.
    EXPECT_EQ(s.logLinesDropped, 1u);
    EXPECT_EQ(ReadFile(log),
              Crlf(Line("A1", "20240101100000") + Line("B2", "20240101110000", "Bob") +
                   Line("A3", "20240101120000") + Line("B4", "20240101130000", "Jürgen") +
                   Line("A5", "20240101140000") + "broken late\n"));
}

TEST(MergeLogFile, WithACopyOfItselfKeepsEveryRecordOnce) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    const std::string text = Line("A1", "20240101100000") + "junk\n" +
                             Line("A2", "20240101110000") + Line("A3", "20240101120000");
    WriteFile(log, Crlf(text));
    WriteFile(dir / "copy.log", Crlf(text));
    // Every start time meets its equal, so nothing is added, yet the log is still rewritten: the
    // junk line between A1 and A2 disappears.
    const MergeSummary s = MergeLogFile(log, dir / "copy.log");
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.added, 0u);
    EXPECT_EQ(s.duplicates, 3u);
    EXPECT_EQ(ReadFile(log), Crlf(Line("A1", "20240101100000") + Line("A2", "20240101110000") +
                                  Line("A3", "20240101120000")));
}

TEST(MergeLogFile, FailuresLeaveTheLogExactlyAsItWas) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += Line("A" + std::to_string(i), "202401011" + std::to_string(10000 + i));
    }
    WriteFile(log, Crlf(text));
    std::string other;
    for (int i = 0; i < 200; ++i) {
        other += Adif("B" + std::to_string(i), "20240101", "1" + std::to_string(10000 + i) + "5");
    }
    WriteFile(dir / "in.adi", other);
    const std::string before = ReadFile(log);

    // A full disk half-way.
    MergeSummary s = ImportAdif(log, dir / "in.adi", test::FullDiskAfter(5000));
    EXPECT_EQ(s.result, 3);
    EXPECT_EQ(s.error, "Cannot write Varkona.log.tmp: No space left on device");
    EXPECT_EQ(ReadFile(log), before);

    // The temporary file cannot be made (something else stands at its name).
    std::filesystem::create_directory(dir / "Varkona.log.tmp");
    s = ImportAdif(log, dir / "in.adi");
    EXPECT_EQ(s.result, 2);
    EXPECT_NE(s.error.find("Varkona.log.tmp"), std::string::npos) << s.error;
    EXPECT_EQ(ReadFile(log), before);
    std::filesystem::remove(dir / "Varkona.log.tmp");

    s = MergeLogFile(log, dir / "absent.log");
    EXPECT_EQ(s.result, 2);
    EXPECT_NE(s.error.find("absent.log"), std::string::npos);

    // Result 1 means that the log itself cannot be used, while 2 in the cases above concerns the
    // input or the temporary file.
    s = MergeLogFile(dir.Path(), dir / "in.adi");  // a folder is no log
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(ReadFile(log), before);

    // A folder the program may not write to.
    if (::geteuid() != 0) {
        ::chmod(dir.Path().c_str(), 0500);
        // With mode 0500 the files can be read, but no new one can be made in the folder. Root is
        // not bound by these bits, hence the test of the user id. Write permission is given back
        // before the checks, so the folder can be emptied again even if one fails.
        s = ImportAdif(log, dir / "in.adi");
        ::chmod(dir.Path().c_str(), 0700);
        EXPECT_EQ(s.result, 2);
        EXPECT_EQ(ReadFile(log), before);
    }
}

// A log with every mode the program logs survives an ADIF 3 export and import.
TEST(ExportAdif, EveryModeSurvivesTheRoundTrip) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    // The two signal reports differ, 599 and 579, so an export or import that swaps them shows up.
    auto line = [](const char* call, const char* start, const char* hz, const char* mode) {
        return std::string("0;") + call + ";" + start + ";;;;0;" + hz + ";;" + mode +
               ";599;579;;;Ann;Kyiv;tnx;;;\n";
    };
    // The frequencies test precision as well: 14070150 Hz is 14.070150 MHz and would lose its last
    // digits with three decimals. K1F has no mode and lies outside the amateur bands, and must
    // come through all the same.
    const std::string text = Crlf(line("K1A", "20240101100000", "14070150", "BPSK") +
                                  line("K1B", "20240101100100", "7040000", "QPSK") +
                                  line("K1C", "20240101100200", "3580500", "BPSK63") +
                                  line("K1D", "20240101100300", "21070000", "FSK31") +
                                  line("K1E", "20240101100400", "28120000", "FSK63") +
                                  line("K1F", "20240101100500", "9000000", ""));
    WriteFile(log, text);
    const ExportSummary e = ExportAdif(log, dir / "out.adi");
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.exported, 6u);
    const MergeSummary s = ImportAdif(dir / "copy.log", dir / "out.adi");
    EXPECT_EQ(s.added, 6u);
    EXPECT_EQ(s.invalid, 0u);
    std::vector<std::string> modes, back;
    for (const auto& r : SearchLog(log, kWholeLog)) {
        modes.push_back(r.mode);
    }
    for (const auto& r : SearchLog(dir / "copy.log", kWholeLog)) {
        back.push_back(r.mode + " " + r.call + " " + std::to_string(r.frequency) + " " + r.name +
                       " " + r.qth + " " + r.notes + " " + r.rstSent + " " + r.rstReceived);
    }
    // Checks the original log first, so a difference in the copy can be put down to the round
    // trip.
    EXPECT_EQ(modes, (std::vector<std::string>{"BPSK", "QPSK", "BPSK63", "FSK31", "FSK63", ""}));
    // ADIF 3 writes BPSK as mode PSK with submode BPSK31, so the import has to translate back to
    // the log's own name. The last entry starts with a space because its mode is empty.
    EXPECT_EQ(back, (std::vector<std::string>{
                        "BPSK K1A 14070150 Ann Kyiv tnx 599 579",
                        "QPSK K1B 7040000 Ann Kyiv tnx 599 579",
                        "BPSK63 K1C 3580500 Ann Kyiv tnx 599 579",
                        "FSK31 K1D 21070000 Ann Kyiv tnx 599 579",
                        "FSK63 K1E 28120000 Ann Kyiv tnx 599 579",
                        " K1F 9000000 Ann Kyiv tnx 599 579",
                    }));
}

TEST(ExportAdif, WritesEveryRecordAndReadsBackTheSame) {
    TempDir dir;
    const auto log = dir / "Varkona.log";
    WriteFile(log,
              Crlf(Line("A1", "20240101100000", "Ann") + "junk\n" + Line("A2", "20240101110000")));
    // Version and creation time are given, so the whole file can be compared byte for byte. The
    // junk line is left out of the export and of its count.
    const ExportSummary e = ExportAdif(log, dir / "out.adi", DefaultWriterFactory(), {},
                                       {AdifLayout::Adif3, "1.7", "20240601 120000", "", ""});
    EXPECT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.exported, 2u);
    // Fields without a value are omitted, as the missing NAME of A2 shows. The log lines have no
    // end time, so TIME_OFF repeats TIME_ON.
    EXPECT_EQ(ReadFile(dir / "out.adi"),
              Crlf("Varkona 1.7 log exported as ADIF 3.1.4\n<ADIF_VER:5>3.1.4\n"
                   "<PROGRAMID:7>Varkona\n<PROGRAMVERSION:3>1.7\n"
                   "<CREATED_TIMESTAMP:15>20240601 120000\n<EOH>\n"
                   "<CALL:2>A1<QSO_DATE:8>20240101<TIME_ON:6>100000<TIME_OFF:6>100000<BAND:3>20m"
                   "<FREQ:9>14.070000<MODE:3>PSK<SUBMODE:6>BPSK31"
                   "<RST_SENT:3>599<RST_RCVD:3>599<NAME:3>Ann<EOR>\n"
                   "<CALL:2>A2<QSO_DATE:8>20240101<TIME_ON:6>110000<TIME_OFF:6>110000<BAND:3>20m"
                   "<FREQ:9>14.070000<MODE:3>PSK<SUBMODE:6>BPSK31"
                   "<RST_SENT:3>599<RST_RCVD:3>599<EOR>\n"));
    // Without a time given, the export stamps its own.
    ASSERT_TRUE(ExportAdif(log, dir / "stamped.adi").ok);
    EXPECT_NE(ReadFile(dir / "stamped.adi").find("<CREATED_TIMESTAMP:15>"), std::string::npos);

    // The old layout stays available.
    ASSERT_TRUE(ExportAdif(log, dir / "old.adi", DefaultWriterFactory(), {},
                           {AdifLayout::Legacy, "1.7", "", "", ""})
                    .ok);
    // This layout differs in more than its header: the mode stands under the log's own name
    // without a submode, there is no band or end time, and the frequency has only three decimals.
    EXPECT_EQ(ReadFile(dir / "old.adi"),
              Crlf("Varkona v 1.7 log file exported to ADIF\n<EOH>\n<ADIF_VER:4>1.00\n"
                   "<CALL:2>A1<TIME_ON:6>100000<QSO_DATE:8>20240101<FREQ:6>14.070<MODE:4>BPSK"
                   "<RST_RCVD:3>599<RST_SENT:3>599<NAME:3>Ann<EOR>\n"
                   "<CALL:2>A2<TIME_ON:6>110000<QSO_DATE:8>20240101<FREQ:6>14.070<MODE:4>BPSK"
                   "<RST_RCVD:3>599<RST_SENT:3>599<EOR>\n"));
    // Both layouts must give back the same two lines. That works for the old one too, because
    // 14070000 Hz is exactly 14.070 MHz. Each file gets a log of its own, or the second import
    // would find only duplicates.
    for (const char* file : {"out.adi", "old.adi"}) {
        const MergeSummary back = ImportAdif(dir / (std::string(file) + ".log"), dir / file);
        EXPECT_EQ(back.added, 2u) << file;
        EXPECT_EQ(ReadFile(dir / (std::string(file) + ".log")),
                  Crlf(Line("A1", "20240101100000", "Ann") + Line("A2", "20240101110000")))
            << file;
    }

    // Two records alone need more than 100 bytes, so this export cannot finish.
    const ExportSummary failed = ExportAdif(log, dir / "full.adi", test::FullDiskAfter(100));
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.error.empty());
}

}  // namespace
}  // namespace varkona
