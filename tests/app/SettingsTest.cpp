/*
 * Exercises the settings layer from the bottom up: text encoding, number parsing, the store that
 * reads and rewrites the INI file, the typed settings bound to a section and key, and the complete
 * set with its defaults and limits. Most tests prepare a file in a fresh temporary folder, open a
 * store on it and compare the file afterwards. Typed settings read when made and write back when
 * destroyed, so inner braces end their life before the file is inspected. They refer to the store,
 * which therefore has to be declared before them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/MainSettings.h"
#include "base/SettingBool.h"
#include "base/SettingInt.h"
#include "base/SettingReal.h"
#include "base/SettingString.h"
#include "base/SettingText.h"
#include "base/SettingsStore.h"
#include "support/FrameHarness.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Follows symbolic links and gives 0 when the file cannot be examined. Replacing a file by a new
// one changes its inode, so an equal number before and after shows that no replacement took place,
// even one with identical bytes.
std::uint64_t Inode(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The store drops spaces around a value and refuses line breaks, so both need tags to survive. One
// space at either end is enough: in "  two" the first becomes <SP>, and the second is then no
// longer at the edge. A lone space is both first and last but yields a single tag.
TEST(SettingText, EncodesLineBreaksAndOuterSpaces) {
    struct Case {
        std::string text, stored;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {" de N0CALL sk ", "<SP>de N0CALL sk<SP>"},
        {"  two", "<SP> two"},
        {" ", "<SP>"},
        {"a\r\nb\n", "a<CR><LF>b<LF>"},
        {"mid <SP> kept", "mid <SP> kept"},  // decodes to a space: not a round trip
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeSettingText(c.text), c.stored) << '"' << c.text << '"';
    }
    EXPECT_EQ(DecodeSettingText("<SP>de N0CALL sk<SP>"), " de N0CALL sk ");
    // Decoding accepts more than encoding produces: a tag in the middle of the text becomes a
    // space too.
    EXPECT_EQ(DecodeSettingText("a<SP>b<CR><LF>"), "a b\r\n");
    EXPECT_EQ(DecodeSettingText("<<SP>CR>"), "< CR>");  // passes do not feed each other
}

// An optional minus and the digits after it count, and reading stops at the first other character,
// so "12abc" gives 12. A plus sign is not accepted, no digits means 0, and a number too large for
// 32 bits stops at the nearest limit instead of wrapping.
TEST(SettingsStore, ParsesIntegersLeniently) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {{"42", 42},
                          {"-7", -7},
                          {"12abc", 12},
                          {"abc", 0},
                          {"", 0},
                          {"-", 0},
                          {"+5", 0},
                          {"99999999999", 2147483647},
                          {"-2147483648", -2147483647 - 1},
                          {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsStore::ParseInt(c.text), c.value) << c.text;
    }
    // Unlike the integer rule, the real parser is shown here with a leading space and an exponent.
    // Trailing text such as a unit is ignored, and text that does not begin with a number gives 0.
    EXPECT_DOUBLE_EQ(SettingReal::ParseLeading(" 12.5Hz"), 12.5);
    EXPECT_DOUBLE_EQ(SettingReal::ParseLeading("x1"), 0.0);
    EXPECT_DOUBLE_EQ(SettingReal::ParseLeading("-3e2"), -300.0);
}

TEST(SettingsStore, KeepsUnknownLinesAndFormattingWhenWriting) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    WriteFile(ini,
              "; hand-written\r\n"
              "[Other]\r\n"
              "Foo = bar baz\r\n"
              "garbage line without equals\r\n"
              "\r\n"
              "[misc]\r\n"
              "mode=1\r\n"
              "\r\n");
    SettingsStore store(ini);
    // Section and key match whatever their case, and the spaces around the equals sign are not
    // part of the value.
    EXPECT_EQ(store.ReadString("other", "FOO", "x"), "bar baz");
    EXPECT_EQ(store.ReadInt("Misc", "Mode", 0), 1);
    // A new key joins its section after the last entry and before the blank line that ends it.
    // Changing an existing key keeps its spelling, so "mode" stays in lower case, and an unknown
    // section is added at the end after a blank line. The rewrite also turns CRLF line ends into
    // LF.
    ASSERT_TRUE(store.WriteInt("Misc", "UTC", 0));
    ASSERT_TRUE(store.WriteString("Misc", "Mode", "11"));
    ASSERT_TRUE(store.WriteString("New Section", "Key", "v"));
    EXPECT_EQ(ReadFile(ini),
              "; hand-written\n"
              "[Other]\n"
              "Foo = bar baz\n"
              "garbage line without equals\n"
              "\n"
              "[misc]\n"
              "mode=11\n"
              "UTC=0\n"
              "\n"
              "[New Section]\n"
              "Key=v\n");
    // Written through a private temporary file; nothing is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
}

TEST(SettingsStore, PicksUpChangesMadeByOthersBeforeWriting) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    SettingsStore store(ini);
    ASSERT_TRUE(store.WriteInt("A", "One", 1));
    // The store last saw a file holding just One. Unless it reads the file again before adding
    // Three, its next write would drop Two.
    WriteFile(ini, "[A]\nOne=1\nTwo=2\n");
    ASSERT_TRUE(store.WriteInt("A", "Three", 3));
    EXPECT_EQ(ReadFile(ini), "[A]\nOne=1\nTwo=2\nThree=3\n");
}

TEST(SettingsStore, BatchWritesOnceAtTheEnd) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    SettingsStore store(ini);
    {
        // The batch holds the file back until its scope ends. Until then the writes report success
        // with nothing on disk, and reads are answered from memory.
        SettingsStore::Batch batch(store);
        EXPECT_TRUE(store.WriteInt("A", "X", 1));
        EXPECT_TRUE(store.WriteString("A", "Y", "two"));
        EXPECT_FALSE(std::filesystem::exists(ini));
        EXPECT_EQ(store.ReadInt("A", "X", 0), 1);
    }
    EXPECT_EQ(ReadFile(ini), "[A]\nX=1\nY=two\n");
    // A new file is private to the user.
    EXPECT_EQ(std::filesystem::status(ini).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
}

TEST(SettingsStore, RefusesEmptyNamesAndLineBreaks) {
    TempDir tmp;
    SettingsStore store(tmp / "Varkona.ini");
    EXPECT_FALSE(store.WriteInt("", "Key", 1));
    EXPECT_FALSE(store.WriteInt("Sec", "", 1));
    // A line break would make the rest of the value a line of its own, and an equals sign in a key
    // could not be told from the one that separates key and value.
    EXPECT_FALSE(store.WriteString("Sec", "Key", "a\nb"));
    EXPECT_FALSE(store.WriteString("Sec", "K=ey", "a"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "Varkona.ini"));
}

// Failures that must lose nothing: the file stays as it was, values stay in memory.
TEST(SettingsStore, FailedWritesLoseNothing) {
    TempDir tmp;
    {
        // The folder cannot take files (its path runs through a regular file).
        WriteFile(tmp / "plainfile", "x");
        // A regular file stands where a folder is needed, so the settings file can neither exist
        // nor be created. Reading falls back to the default as on a first run; the write is what
        // fails.
        SettingsStore store(tmp / "plainfile" / "Varkona.ini");
        EXPECT_EQ(store.ReadInt("Misc", "Mode", 4), 4);
        EXPECT_FALSE(store.WriteInt("Misc", "Mode", 1));
        EXPECT_FALSE(store.LastError().empty());
        // The refused write still reached memory, so the value is 1 and not the fallback 4, and
        // the running program keeps the user's choice.
        EXPECT_EQ(store.ReadInt("Misc", "Mode", 4), 1);
        EXPECT_EQ(ReadFile(tmp / "plainfile"), "x");
    }
    if (::geteuid() != 0) {
        // A read-only folder (root writes anyway, so only checked as a user).
        const auto ro = tmp / "ro";
        std::filesystem::create_directory(ro);
        WriteFile(ro / "Varkona.ini", "[Misc]\nMode=2\n");
        // The folder keeps read and execute permission, so the file in it can still be opened, but
        // no new file can be made beside it.
        std::filesystem::permissions(
            ro, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        SettingsStore store(ro / "Varkona.ini");
        EXPECT_FALSE(store.WriteInt("Misc", "Mode", 1));
        EXPECT_EQ(ReadFile(ro / "Varkona.ini"), "[Misc]\nMode=2\n");
    }
    {
        // A settings "file" that cannot be read is never replaced by defaults.
        std::filesystem::create_directory(tmp / "dir.ini");
        SettingsStore store(tmp / "dir.ini");
        EXPECT_EQ(store.ReadInt("Misc", "Mode", 4), 4);
        EXPECT_FALSE(store.WriteInt("Misc", "Mode", 1));
        EXPECT_TRUE(std::filesystem::is_directory(tmp / "dir.ini"));
    }
}

TEST(SettingsStore, ReplacesTheTargetOfASymbolicLink) {
    TempDir tmp;
    WriteFile(tmp / "real.ini", "[A]\nX=1\n");
    std::filesystem::create_symlink(tmp / "real.ini", tmp / "Varkona.ini");
    // Renaming a new file onto the link's own path would replace the link and leave the real file
    // stale. The store has to write at the target instead, which the two checks below tell apart.
    SettingsStore store(tmp / "Varkona.ini");
    ASSERT_TRUE(store.WriteInt("A", "X", 2));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "Varkona.ini"));
    EXPECT_EQ(ReadFile(tmp / "real.ini"), "[A]\nX=2\n");
}

// Whatever stands where the settings file should be, it is read only when it
// is a regular file of a sane size; otherwise the store says why, yields
// defaults, refuses writes and leaves the thing as it was. Nothing blocks.
TEST(SettingsStore, OnlyASaneRegularFileIsRead) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    // `make` puts the obstacle at the settings path, and `reason` is the exact tail of the message
    // expected after the path.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a store
    // that simply opened and read the path would hang on these cases instead of failing.
    std::vector<Case> cases = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }, "not a regular file"},
        {"/dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", ini); },
         "not a regular file"},
        {"huge",
         [&] {
             WriteFile(ini, "[Misc]\nMode=2\n");
             // One byte over the limit tests the boundary itself. The file starts with a valid
             // Mode=2, so getting the fallback 4 below shows that nothing was parsed from it.
             std::filesystem::resize_file(ini, SettingsStore::kMaxFileBytes + 1);
         },
         "larger than 4 MB"},
        {"folder", [&] { std::filesystem::create_directory(ini); }, "it is a folder"},
    };
    if (::geteuid() != 0) {  // root reads it anyway
        cases.push_back({"unreadable",
                         [&] {
                             WriteFile(ini, "[Misc]\nMode=2\n");
                             std::filesystem::permissions(ini, std::filesystem::perms::none);
                         },
                         "Permission denied"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's obstacle. For a symbolic link this removes the link itself
        // and leaves its target alone.
        std::filesystem::remove_all(ini);
        c.make();
        struct stat before {};
        // lstat looks at the link and not at what it points to, so a link replaced by a regular
        // file would show up in the comparison below.
        ASSERT_EQ(::lstat(ini.c_str(), &before), 0);
        SettingsStore store(ini);
        EXPECT_EQ(store.ReadError(), ini.string() + ": " + c.reason);
        EXPECT_EQ(store.ReadInt("Misc", "Mode", 4), 4);
        EXPECT_FALSE(store.WriteInt("Misc", "Mode", 1));
        EXPECT_NE(store.LastError().find(c.reason), std::string::npos) << store.LastError();
        struct stat after {};
        ASSERT_EQ(::lstat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
    }

    // A link whose target does not exist yet: written where it points.
    std::filesystem::remove_all(ini);
    std::filesystem::create_directory(tmp / "sync");
    // The relative target counts from the folder that holds the link, not from the working
    // directory. A missing target is treated as a new file, not as a read error, so writing stays
    // allowed.
    std::filesystem::create_symlink("sync/Varkona.ini", ini);
    SettingsStore store(ini);
    EXPECT_EQ(store.ReadError(), "");
    ASSERT_TRUE(store.WriteInt("Misc", "Mode", 1)) << store.LastError();
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    EXPECT_EQ(ReadFile(tmp / "sync" / "Varkona.ini"), "[Misc]\nMode=1\n");
}

// The window comes up with an unreadable settings file in place: it says so
// once, offers no first-start assistant, and leaves the file alone at exit.
TEST(SettingsStore, AnUnreadableFileIsReportedOnceAndKept) {
    test::FrameHarness h;
    // The FIFO has to be in place before Start, which opens the settings.
    ASSERT_EQ(mkfifo(h.IniPath().c_str(), 0600), 0);
    h.Start();
    // A tick after starting gives a repeated message the chance to appear before they are counted.
    h.frame->Tick();
    const std::string said =
        "Cannot read the settings file " + h.IniPath().string() + ": not a regular file";
    int times = 0;
    for (const auto& m : h.ui.messages) {
        times += m.text.find(said) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(times, 1);
    EXPECT_EQ(h.ui.firstStartOpened, 0);
    // Closing comes before the last look at the path, because an attempt to write settings back at
    // exit would be seen only then.
    h.Close();
    struct stat st {};
    ASSERT_EQ(::lstat(h.IniPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Setting, CompareThenWrite) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    const std::string original =
        "[Sound]\nSqThreshold = 20 ; as before\nLastFq=1234.5678\n"
        "[Misc]\nMode=abc\nIdleEach=abc\n[Station]\nCall=N0CALL\n";
    WriteFile(ini, original);
    {
        SettingsStore store(ini);
        SettingInt threshold(store, "Sound", "SqThreshold", 0);
        SettingInt mode(store, "Misc", "Mode", 5);
        SettingString call(store, "Station", "Call", "");
        EXPECT_EQ(threshold.Get(), 20);
        EXPECT_EQ(mode.Get(), 0);  // garbage reads as 0 ...
        EXPECT_EQ(call.Get(), "N0CALL");
    }
    // ... and nothing that matches the file is rewritten.
    EXPECT_EQ(ReadFile(ini), original);
    {
        SettingsStore store(ini);
        SettingInt idle(store, "Misc", "IdleEach", 16);
        // This setting is never assigned here, yet the file ends with LastFq=1234.57. Writing back
        // uses six significant digits, so merely loading a longer hand-entered number can shorten
        // it.
        SettingReal lastFq(store, "Sound", "LastFq", 1000.0);
        EXPECT_FLOAT_EQ(lastFq.Get(), 1234.5678f);
        idle = 3;  // changed from 0: written
    }
    EXPECT_EQ(ReadFile(ini),
              "[Sound]\nSqThreshold = 20 ; as before\nLastFq=1234.57\n"
              "[Misc]\nMode=abc\nIdleEach=3\n[Station]\nCall=N0CALL\n");
}

// An on/off setting reads any number but 0 as on (the integer rule: text
// without leading digits is 0) and keeps the stored text until its meaning
// changes; then "1" or "0" is written.
TEST(Setting, OnOffKeepsTheStoredTextUntilItsMeaningChanges) {
    struct Case {
        const char* stored;  // nullptr: the key is absent
        bool fallback;
        bool on;
    };
    // Where a text is stored, the fallback is the opposite of the expected result, so a setting
    // that wrongly used its default would fail. "-0" reads as off because its integer value is 0.
    const Case cases[] = {
        {"1", false, true},      {"0", true, false},  {"2", false, true},
        {"-1", false, true},     {"-0", true, false}, {" 7 ; by hand", false, true},
        {"abc", true, false},    {"", true, false},   {nullptr, true, true},
        {nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "absent");
        TempDir tmp;
        const auto ini = tmp / "Varkona.ini";
        const std::string other = "[Misc]\nNote=x\n";
        const std::string original =
            c.stored != nullptr ? other + "[Sound]\nAFC=" + c.stored + "\n" : other;
        WriteFile(ini, original);
        {
            SettingsStore store(ini);
            SettingBool afc(store, "Sound", "AFC", c.fallback);
            EXPECT_EQ(afc.Get(), c.on);
            // For a stored "2" this assigns on to a setting that is already on, so the file must
            // keep "2" and not turn it into "1".
            afc = c.on;  // set to what it already means
        }
        // Only an absent key is written, as the value it read.
        const std::string kept =
            c.stored != nullptr ? original : other + "\n[Sound]\nAFC=" + (c.on ? "1" : "0") + "\n";
        EXPECT_EQ(ReadFile(ini), kept);
        {
            SettingsStore store(ini);
            SettingBool afc(store, "Sound", "AFC", c.fallback);
            // Now the meaning changes, and the stored text gives way to a plain digit: "2" becomes
            // "0", and "abc", which read as off, becomes "1".
            afc = !afc;
        }
        const std::string flipped = ReadFile(ini);
        // The line breaks on both sides make this match a whole line, so leftovers of the old text
        // after the digit would fail.
        EXPECT_NE(flipped.find(std::string("\nAFC=") + (c.on ? "0" : "1") + "\n"),
                  std::string::npos)
            << flipped;
        SettingsStore store(ini);
        // The fallback is the opposite of what is expected, so a key missing from the file cannot
        // pass.
        EXPECT_EQ(store.ReadBool("Sound", "AFC", c.on), !c.on);
    }
}

TEST(Setting, EmptySectionOrKeyIsNeverWritten) {
    TempDir tmp;
    {
        SettingsStore store(tmp / "Varkona.ini");
        // With no section or no key there is no place to store the value. The setting still works
        // in memory with its default, and its write-back creates no file.
        SettingInt a(store, "", "Key", 7);
        SettingString b(store, "Sec", "", "text");
        EXPECT_EQ(a.Get(), 7);
        EXPECT_EQ(b.Get(), "text");
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "Varkona.ini"));
}

TEST(Setting, TextWithSpacesAndLineBreaksRoundTrips) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    {
        SettingsStore store(ini);
        // The string setting must encode before it writes, since the store refuses raw line
        // breaks. Reading through a second store below shows that the text came back from the file
        // and not from memory.
        SettingString cwid(store, "Station", "CWID", "");
        SettingString text(store, "Misc", "Note", "");
        cwid = " de N0CALL sk ";
        text = "line one\r\nline two";
    }
    // Settings write back in reverse order of making.
    EXPECT_EQ(ReadFile(ini),
              "[Misc]\nNote=line one<CR><LF>line two\n\n"
              "[Station]\nCWID=<SP>de N0CALL sk<SP>\n");
    SettingsStore store(ini);
    SettingString cwid(store, "Station", "CWID", "");
    SettingString text(store, "Misc", "Note", "");
    EXPECT_EQ(cwid.Get(), " de N0CALL sk ");
    EXPECT_EQ(text.Get(), "line one\r\nline two");
}

TEST(Setting, RealIsWrittenWithSixSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // Trailing zeros are dropped, and a number with more than six digits before the point changes
    // to exponent form: 15000000 becomes 1.5e+07.
    const Case cases[] = {{1234.5678f, "1234.57"}, {1000.0f, "1000"},   {0.0f, "0"},
                          {-12.25f, "-12.25"},     {1.5e7f, "1.5e+07"}, {0.0001f, "0.0001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SettingReal::Format(c.value), c.text);
    }
}

TEST(MainSettings, FirstRunWritesEverythingThenNothing) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    {
        SettingsStore store(ini);
        MainSettings settings(store);
        EXPECT_EQ(settings.idleEach.Get(), 16);
        EXPECT_EQ(settings.rxLogFile.Get(), "RxLog.txt");
        EXPECT_EQ(settings.mixerDeviceOut.Get(), -1);
        // The default is built around the call sign. That is still empty on a first run, which
        // leaves two spaces in the middle.
        EXPECT_EQ(settings.cwId.Get(), "de  sk");
        EXPECT_FLOAT_EQ(settings.lastFq.Get(), 1000.0f);
        EXPECT_EQ(settings.rxBgColor.Get(), 0xFFFFFF);
    }
    const std::string first = ReadFile(ini);
    EXPECT_NE(first.find("[Misc]\nIdleEach=16\n"), std::string::npos);
    EXPECT_NE(first.find("LastFq=1000\n"), std::string::npos);
    EXPECT_NE(first.find("CWID=de  sk\n"), std::string::npos);
    EXPECT_NE(first.find("ClearOnEsc=0\n"), std::string::npos);
    // Equal text alone could hide a needless rewrite, so the inode is kept for comparison after a
    // second open and close.
    const auto inode = Inode(ini);
    {
        SettingsStore store(ini);
        MainSettings settings(store);
    }
    EXPECT_EQ(Inode(ini), inode);  // not even rewritten
    EXPECT_EQ(ReadFile(ini), first);
}

TEST(MainSettings, DefaultsFollowEarlierSettings) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    // Some defaults come from other settings: the CW identification from Call, the output mixer
    // device from MixerDevice. Those have to be read first, so the order in which the settings are
    // made matters.
    WriteFile(ini, "[Station]\nCall=N0CALL\n[Sound device]\nMixerDevice=2\n");
    SettingsStore store(ini);
    MainSettings settings(store, SystemColours{0x102030, 0x405060});
    EXPECT_EQ(settings.cwId.Get(), "de N0CALL sk");
    EXPECT_EQ(settings.mixerDeviceOut.Get(), 2);
    EXPECT_EQ(settings.txBgColor.Get(), 0x102030);
    EXPECT_EQ(settings.rx2BgColor.Get(), 0x405060);
}

}  // namespace
// Values no dialog can store, from a damaged or hand-edited file, are held to
// their meaning before the modem computes with them.
TEST(MainSettings, ValuesOutOfRangeAreHeld) {
    struct Case {
        const char* threshold;
        const char* lastFq;
        const char* offset;
        std::int32_t wantThreshold;
        float wantLastFq;
        float wantOffset;
    };
    // The threshold is held to 0 to 31, the last frequency to 0 to 6000 and the offset to -6000 to
    // 6000. In the first row -3000000000 is first cut to the lowest 32-bit integer and then raised
    // to 0. The third row lies inside all the ranges and must pass through unchanged.
    const Case cases[] = {
        {"-3000000000", "1e30", "-1e30", 0, 6000.0f, -6000.0f},
        {"99", "-5", "1e300", 31, 0.0f, 6000.0f},
        {"17", "1234.5", "-100", 17, 1234.5f, -100.0f},
        {"2147483647", "nan", "-inf", 31, 0.0f, -6000.0f},  // "nan" holds no number: 0
    };
    for (const Case& c : cases) {
        TempDir tmp;
        const auto ini = tmp / "Varkona.ini";
        WriteFile(ini, std::string("[Sound]\nSqThreshold=") + c.threshold + "\nLastFq=" + c.lastFq +
                           "\nOffset=" + c.offset + "\n");
        // No file check follows: what counts here is the value held in memory right after loading,
        // since that is what the program computes with.
        SettingsStore store(ini);
        MainSettings settings(store);
        EXPECT_EQ(settings.sqThreshold.Get(), c.wantThreshold) << c.threshold;
        EXPECT_FLOAT_EQ(settings.lastFq.Get(), c.wantLastFq) << c.lastFq;
        EXPECT_FLOAT_EQ(settings.offset.Get(), c.wantOffset) << c.offset;
    }
}

}  // namespace varkona
