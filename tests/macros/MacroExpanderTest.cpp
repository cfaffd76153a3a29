/*
 * Checks how macro text turns into the text to send plus a list of actions. Most tests are tables:
 * each row gets its own FakeMacroHost, ExpandMacro runs on the row's text, and both the returned
 * string and the host's records are compared. The helpers below expansion, ReplaceAll and the
 * conversion between UTF-8 and single bytes, are tested first. Tests that need files on disk use a
 * fixture with a temporary directory. Results are compared as bytes on the air, which is why
 * accented letters appear as one byte in the expected strings.
 */
#include "macros/MacroExpander.h"

#include <gtest/gtest.h>

#include "base/AirText.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "macros/FakeMacroHost.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::FakeMacroHost;
using A = MacroAction;

// The search goes on behind the text it has just inserted. In "aaa" with "aa" to "a", the first
// two letters become one "a", the search resumes at the third, finds no pair there, and the result
// is "aa" with a count of 1.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    struct Case {
        std::string source, find, replacement, expected;
        int count;
    };
    const std::vector<Case> cases = {
        {"aXbXc", "X", "YY", "aYYbYYc", 2},
        {"aaa", "aa", "a", "aa", 1},
        {"ab", "a", "aa", "aab", 1},  // the replacement is not scanned again
        {"<TX>x<TX>", "<TX>", "", "x", 2},
        {"<tx>", "<TX>", "", "<tx>", 0},  // case matters
        {"", "a", "b", "", 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that an expected count of 0 proves the function wrote it.
        int count = -1;
        EXPECT_EQ(ReplaceAll(c.source, c.find, c.replacement, &count), c.expected) << c.source;
        EXPECT_EQ(count, c.count) << c.source;
    }
    // When the search text and the replacement are equal, the source comes back and the counter is
    // not written, so a caller must give it a value beforehand.
    int untouched = -7;
    EXPECT_EQ(ReplaceAll("abc", "b", "b", &untouched), "abc");
    EXPECT_EQ(untouched, -7);
}

// The two bytes C3 A9 carry the code point E9, which is also its single byte on the air. In
// "caf\xE9 \xAE" the byte E9 would have to start a longer UTF-8 sequence, but a space follows, so
// the text is not valid UTF-8 and its bytes are kept.
TEST(AirText, ConvertsValidUtf8AndKeepsOtherBytes) {
    EXPECT_EQ(Utf8ToAir("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(Utf8ToAir("\xE2\x82\xAC 5"), "\x80 5");      // the euro sign has a byte
    EXPECT_EQ(Utf8ToAir("\xE2\x86\x92"), "?");             // an arrow has none
    EXPECT_EQ(Utf8ToAir("caf\xE9 \xAE"), "caf\xE9 \xAE");  // already bytes on the air
    EXPECT_EQ(AirToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    for (int b = 0; b < 256; ++b) {  // every byte survives the round trip
        // Built by length because the loop begins with a zero byte, which would end a plain C
        // string.
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToAir(AirToUtf8(one)), one) << b;
    }
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9"));
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
}

// One table row. An empty setup leaves the host at its defaults, and actions lists what must be
// performed, in order; an empty list means that nothing may be performed.
struct ExpandCase {
    const char* name;
    std::string text;
    std::function<void(FakeMacroHost&)> setup;
    std::string expected;
    std::vector<MacroAction> actions;
};

void RunCases(const std::vector<ExpandCase>& cases) {
    for (const auto& c : cases) {
        // A new host for each row keeps actions and settings of one case out of the next.
        FakeMacroHost host;
        if (c.setup) {
            c.setup(host);
        }
        EXPECT_EQ(ExpandMacro(c.text, host), c.expected) << c.name;
        EXPECT_EQ(host.actions, c.actions) << c.name;
    }
}

// Data tags turn into text and perform nothing. <MYRST> reads the received report, not the sent
// one. <RX> adds the byte AE and a line end, while <RXANDCLEAR> adds only the byte A9. <CWID> puts
// its byte on a line of its own when the host is ready and otherwise vanishes. An unknown tag such
// as <XYZ> stays as text.
TEST(ExpandMacro, SubstitutesDataTags) {
    auto contact = [](FakeMacroHost& h) {
        h.qso[QsoValue::Call] = "DL1XYZ";
        h.qso[QsoValue::Name] = "Max";
        h.qso[QsoValue::Qth] = "Bonn";
        h.qso[QsoValue::Notes] = "nice";
        h.qso[QsoValue::RstReceived] = "599";
    };
    auto cwId = [](FakeMacroHost& h) { h.cwIdReady = true; };
    RunCases({
        {"own data", "<MYCALL> <MYNAME> <MYQTH>", {}, "N0CALL Ann Oslo", {}},
        {"contact", "<CALL>/<NAME>/<QTH>/<NOTES>/<MYRST>", contact, "DL1XYZ/Max/Bonn/nice/599", {}},
        {"every occurrence", "<CALL> <CALL>", contact, "DL1XYZ DL1XYZ", {}},
        {"version", "v<VER>", {}, "v1.7", {}},
        {"rx code", "CQ<RX>", {}, "CQ\xAE\r\n", {}},
        {"rx and clear", "73<RXANDCLEAR>", {}, "73\xA9", {}},
        {"cw id off", "SK<CWID> ", {}, "SK ", {}},
        {"cw id on", "SK<CWID>", cwId, "SK\r\n\xB0\r\n", {}},
        {"line codes", "a<CR>b<LF>c<CRLF>", {}, "a\rb\nc\r\n", {}},
        {"wrong case and spacing", "<tx> <Call> < TX> <XYZ>", {}, "<tx> <Call> < TX> <XYZ>", {}},
        {"value holding tags",
         "<NOTES>",
         [](FakeMacroHost& h) { h.qso[QsoValue::Notes] = "<CLEARTX>x<MYCALL>"; },
         "<CLEARTX>x<MYCALL>",
         {}},  // a value is data: its tags stay text
    });
}

// A flag is set only if both conditions hold: the text uses the tag and the host's value is empty.
// With <MYCALL> in the text and a call set, empty name and QTH fields therefore report nothing.
TEST(FindMissingOwnData, OnlyTagsTheMacroUsesAndTheHostHasEmpty) {
    struct Case {
        const char* what;
        const char* text;
        const char *call, *name, *qth;
        // The flags stand in the order call, name, QTH; {} means nothing is missing.
        MissingOwnData missing;
    };
    const Case cases[] = {
        {"CQ without a call",
         "CQ CQ CQ DE <MYCALL> pse K",
         "",
         "Ann",
         "Oslo",
         {true, false, false}},
        {"CQ with a call", "CQ CQ CQ DE <MYCALL> pse K", "N0CALL", "", "", {}},
        {"name and QTH empty", "name <MYNAME> qth <MYQTH>", "N0CALL", "", "", {false, true, true}},
        {"only the QTH empty",
         "<MYCALL> <MYNAME> <MYQTH>",
         "N0CALL",
         "Ann",
         "",
         {false, false, true}},
        {"no own data used", "<CALL> de <CALL> <RX>", "", "", "", {}},
        {"the contact's fields are not ours", "<NAME> <QTH>", "N0CALL", "", "", {}},
        {"a tag in the wrong case is text", "<mycall>", "", "", "", {}},
    };
    for (const Case& c : cases) {
        FakeMacroHost h;
        h.myCall = c.call;
        h.myName = c.name;
        h.myQth = c.qth;
        const MissingOwnData m = FindMissingOwnData(c.text, h);
        EXPECT_EQ(m, c.missing) << c.what;
        EXPECT_EQ(m.Any(), c.missing.call || c.missing.name || c.missing.qth) << c.what;
    }
}

// The sentence has to agree with the number of missing items: one takes "is", several take "are",
// with commas and a final "and" between them. Nothing missing gives an empty string.
TEST(FindMissingOwnData, TheReasonNamesWhatIsMissing) {
    struct Case {
        MissingOwnData missing;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{true, false, false}, "This macro sends your call sign, which is not set yet."},
        {{false, true, true}, "This macro sends your name and QTH, which are not set yet."},
        {{true, true, true},
         "This macro sends your call sign, name and QTH, which are not set yet."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MissingOwnDataText(c.missing), c.text);
    }
}

// Contact fields are filled from received text, ADIF files and the log:
// whatever they hold, only the tags of the macro's own text run.
TEST(ExpandMacro, SubstitutedValuesAreNeverSearchedForTags) {
    // Each kind of tag in here would leave a trace if it ran: an entry in actions, a link command,
    // a band, a warning or changed text. The checks below look at all of these.
    const std::string hostile =
        "<FILE:/etc/hostname> <TX> <QSOCMDDDE:injected> <BAND:20m> "
        "<TXTOGGLE><SAVEQSO><FILE><CALL><RX>";
    for (const QsoValue field :
         {QsoValue::Call, QsoValue::Name, QsoValue::Qth, QsoValue::Notes, QsoValue::RstReceived}) {
        FakeMacroHost host;
        host.qso[field] = hostile;
        host.myName = hostile;
        host.sendFile = "/nonexistent/varkona";  // a "<FILE>" run would warn
        const std::string out =
            ExpandMacro("[<CALL>|<NAME>|<QTH>|<NOTES>|<MYRST>|<MYNAME>]<SWAP>", host);
        EXPECT_NE(out.find(hostile), std::string::npos) << out;
        // <SWAP> stands behind the substituted values, so its action shows that the macro's own
        // tags still run after them.
        EXPECT_EQ(host.actions, std::vector<MacroAction>{A::SwapTransmit});
        EXPECT_TRUE(host.linkCommand.empty());
        EXPECT_EQ(host.band, -1);
        EXPECT_TRUE(host.warnings.empty());
    }
    // Taking a tag out of the macro's text never joins the text around it
    // into a new tag.
    {
        FakeMacroHost host;
        // Taking out <BAND:20m> leaves "<VOLUME" and ">" side by side, which reads as <VOLUME>;
        // <SWAP> and <SAVEQSO> arise in the same way. A second search over the result would
        // perform three more actions, but only the Transmit of the inner <TX> is recorded.
        EXPECT_EQ(ExpandMacro("<VOLUME<BAND:20m>><SW<TX>AP><SAVE<QSOCMDDDE:x>QSO>", host),
                  "<VOLUME><SWAP><SAVEQSO>");
        EXPECT_EQ(host.actions, std::vector<MacroAction>{A::Transmit});
        EXPECT_EQ(host.band, 4);
        EXPECT_EQ(host.linkCommand, "x");
    }
    // A tag of the macro's own text still runs next to such a value.
    FakeMacroHost host;
    host.qso[QsoValue::Qth] = "<TX>";
    // The "<TX>" in the output is the QTH value; the macro's own <TX> was removed and gave the one
    // action.
    EXPECT_EQ(ExpandMacro("<QTH><TX>", host), "<TX>");
    EXPECT_EQ(host.actions, std::vector<MacroAction>{A::Transmit});
}

// The fake host stays in its state when Transmit is performed, because onAction is empty. The
// single action for "<TX>a<TX>" thus comes from expansion itself and not from a changed state.
// While sending, <TXTOGGLE> becomes the byte AE at its place in the text instead of an action.
// That expected string is split in two because the "B" would otherwise be read as part of the hex
// escape.
TEST(ExpandMacro, TransmitTagsFollowTheSoundState) {
    auto state = [](SoundState s) { return [s](FakeMacroHost& h) { h.soundState = s; }; };
    RunCases({
        {"tx first", "CQ <TX>de <MYCALL>", {}, "CQ de N0CALL", {A::Transmit}},
        {"tx and rx", "<TX>CQ CQ<RX>", {}, "CQ CQ\xAE\r\n", {A::Transmit}},
        {"tx once", "<TX>a<TX>", {}, "a", {A::Transmit}},
        {"tx while off", "<TX>a", state(SoundState::Off), "a", {}},
        {"tx while sending", "<TX>a", state(SoundState::Transmit), "a", {}},
        {"toggle off", "<TXTOGGLE>", state(SoundState::Off), "", {A::Receive}},
        {"toggle receiving", "<TXTOGGLE>", state(SoundState::Receive), "", {A::Transmit}},
        {"toggle sending",
         "A<TXTOGGLE>B<TXTOGGLE>",
         state(SoundState::Transmit),
         "A\xAE"
         "B\xAE",
         {}},
        {"tune receiving", "<TUNE>", state(SoundState::Receive), "", {A::Tune}},
        {"tune sending", "<TUNE>", state(SoundState::Transmit), "", {}},
        {"bookmark receiving", "<BOOKMARK>", state(SoundState::Receive), "", {A::Bookmark}},
        {"bookmark off", "<BOOKMARK>", state(SoundState::Off), "", {}},
    });
}

TEST(ExpandMacro, ActionTagsRunOnceInTableOrder) {
    // The order of this list is part of the test: it must match the order in which expansion
    // performs the actions, so a new tag has to be inserted at the matching place.
    const std::vector<std::pair<std::string, MacroAction>> tags = {
        {"<CLEARWINDOW>", A::ClearWindow},
        {"<CLEARA>", A::ClearA},
        {"<CLEARB>", A::ClearB},
        {"<CLEARTX>", A::ClearTx},
        {"<STARTSCAN>", A::StartScan},
        {"<STOPSCAN>", A::StopScan},
        {"<SEEKLEFT>", A::SeekLeft},
        {"<SEEKRIGHT>", A::SeekRight},
        {"<BPSK>", A::Bpsk31},
        {"<BPSK63>", A::Bpsk63},
        {"<QPSK>", A::Qpsk31},
        {"<FSK31>", A::Fsk31},
        {"<FSK63>", A::Fsk63},
        {"<PHASE>", A::PhaseScope},
        {"<SWAP>", A::SwapTransmit},
        {"<SWAPCURSORS>", A::SwapCursors},
        {"<DUAL>", A::Dual},
        {"<SAVEQSO>", A::SaveQso},
        {"<LOGBAR>", A::LogBar},
        {"<LOCKTXTOGGLE>", A::LockTxToggle},
        {"<LOCKTX>", A::LockTx},
        {"<UNLOCKTX>", A::UnlockTx},
        {"<SQUELCH>", A::Squelch},
        {"<SQUELCHON>", A::SquelchOn},
        {"<SQUELCHOFF>", A::SquelchOff},
        {"<AFC>", A::Afc},
        {"<AFCON>", A::AfcOn},
        {"<AFCOFF>", A::AfcOff},
        {"<SNAP>", A::Snap},
        {"<SNAPON>", A::SnapOn},
        {"<SNAPOFF>", A::SnapOff},
        {"<VOLUME>", A::Volume},
        {"<BAND>", A::BandDialog},
    };
    for (const auto& [tag, action] : tags) {
        FakeMacroHost host;
        // The tag appears twice but must give one action, and both copies leave the text.
        EXPECT_EQ(ExpandMacro("a" + tag + "b" + tag, host), "ab") << tag;
        EXPECT_EQ(host.actions, std::vector<MacroAction>{action}) << tag;
    }
    // All of them at once, written backwards: they still run in table order.
    std::string all;
    std::vector<MacroAction> order;
    // The text runs from <BAND> back to <CLEARWINDOW>, so performing tags in text order would fail
    // the comparison below.
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        all += it->first;
    }
    for (const auto& t : tags) {
        order.push_back(t.second);
    }
    FakeMacroHost host;
    EXPECT_EQ(ExpandMacro(all, host), "");
    EXPECT_EQ(host.actions, order);
}

// One answer serves both tags: "579" gives "579 579" after a single question. A cancelled question
// is not repeated for the second tag, and only the space between them remains. A stored report is
// used without asking.
TEST(ExpandMacro, RstIsAskedOnceWhenEmpty) {
    struct Case {
        const char* name;
        std::string stored;
        std::optional<std::string> answer;
        std::string expected;
        int asked;
    };
    for (const auto& c : std::vector<Case>{
             {"asked", "", "579", "579 579", 1},
             {"cancelled", "", std::nullopt, " ", 1},
             {"already set", "449", "579", "449 449", 0},
         }) {
        FakeMacroHost host;
        host.qso[QsoValue::RstSent] = c.stored;
        host.rstAnswer = c.answer;
        EXPECT_EQ(ExpandMacro("<RST> <RST>", host), c.expected) << c.name;
        EXPECT_EQ(host.rstAsked, c.asked) << c.name;
    }
    FakeMacroHost host;
    ExpandMacro("no tag", host);
    EXPECT_EQ(host.rstAsked, 0);
}

// A closed <BAND:...> tag is removed even if its name matches no band, and then the index stays
// -1. Without the closing bracket the tag is ordinary text. Only the first band tag counts; the
// second one is left in the output.
TEST(ExpandMacro, BandAndLinkCommandTags) {
    struct Case {
        const char* name;
        std::string text, expected;
        int band;
        std::string command;
    };
    for (const auto& c : std::vector<Case>{
             {"match", "ABC<BAND:20m>DEF", "ABCDEF", 4, ""},
             {"case matters", "<BAND:20M>", "", -1, ""},
             {"no end", "x<BAND:20m", "x<BAND:20m", -1, ""},
             {"first only", "<BAND:20m><BAND:40m>", "<BAND:40m>", 4, ""},
             {"link command", "a<QSOCMDDDE:log it>b", "ab", -1, "log it"},
             {"link command open", "a<QSOCMDDDE:log", "a<QSOCMDDDE:log", -1, ""},
         }) {
        FakeMacroHost host;
        EXPECT_EQ(ExpandMacro(c.text, host), c.expected) << c.name;
        EXPECT_EQ(host.band, c.band) << c.name;
        EXPECT_EQ(host.linkCommand, c.command) << c.name;
    }
}

TEST(ExpandMacro, ImdTimeAndDate) {
    // 2026-03-05 07:08:09 UTC
    const std::time_t t = 1772694489;
    // Returns a setup function. It captures by value because it is called after this lambda has
    // returned, when the parameter utc no longer exists.
    auto at = [t](bool utc) {
        return [t, utc](FakeMacroHost& h) {
            h.now = t;
            h.utc = utc;
        };
    };
    // In UTC the text is built from Now(), with a "z" after the time and no leading zero for the
    // day. In local mode the host's own strings are used.
    RunCases({
        {"no imd", "<IMD>", {}, "IMD was not measured", {}},
        {"imd", "<IMD>", [](FakeMacroHost& h) { h.imd = "-26dB"; }, "-26dB", {}},
        {"utc", "<TIME> <DATE>", at(true), "07:08:09z 5 Mar 2026", {}},
        {"local", "<TIME> <DATE>", at(false), "local-time local-date", {}},
    });
}

class ExpandFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content) {
        const auto path = dir_ / name;
        // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end
        // of this statement, so the file is complete when its path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Must be declared before dir_, which is initialised from it.
    test::TempDir tmp_;
    const std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(ExpandFiles, PickedFile) {
    const auto path = Write("a.txt", "one\r\ntwo\nlast<BOOKMARK>");
    FakeMacroHost host;
    host.sendFile = path;
    // The picked file is sent as it is: its tags are text, not actions.
    EXPECT_EQ(ExpandMacro("<FILE>|<FILE>", host),
              "one\ntwo\nlast<BOOKMARK>|one\ntwo\nlast<BOOKMARK>");
    EXPECT_TRUE(host.actions.empty());

    // No picked file counts as a cancelled choice: the tag goes away without a warning. A picked
    // file that cannot be opened also leaves no text, but it does warn.
    FakeMacroHost cancelled;
    EXPECT_EQ(ExpandMacro("a<FILE>b", cancelled), "ab");
    EXPECT_TRUE(cancelled.warnings.empty());

    FakeMacroHost missing;
    missing.sendFile = (dir_ / "none.txt").string();
    EXPECT_EQ(ExpandMacro("a<FILE>b", missing), "ab");
    EXPECT_EQ(missing.warnings,
              std::vector<std::string>{"Warning!: Cannot open " + (dir_ / "none.txt").string()});
}

// Unlike a picked file, a named one has its own tags expanded, and a missing one gives no warning.
// A file that names itself adds one "x" per level until kMaxFileNesting stops it.
TEST_F(ExpandFiles, NamedFileIsExpanded) {
    const auto inner = Write("inner.txt", "de <MYCALL><TX>\r\n");
    const auto self = Write("self.txt", "x<FILE:" + (dir_ / "self.txt").string() + ">");
    const auto big = Write("big.txt", std::string(kMaxMacroFileBytes + 100, 'a'));
    // A two-byte character across the cap: the text before it stays UTF-8.
    const auto cut = Write(
        "cut.txt", "\xC3\xA9" + std::string(kMaxMacroFileBytes - 3, 'b') + "\xC3\xA9" + "tail");
    struct Case {
        const char* name;
        std::string text, expected;
        std::vector<MacroAction> actions;
    };
    for (const auto& c : std::vector<Case>{
             {"expanded", "CQ <FILE:" + inner + "> k", "CQ de N0CALL\n k", {A::Transmit}},
             {"earlier bracket", "<XYZ><FILE:" + inner + ">", "<XYZ><FILE:" + inner + ">", {}},
             {"missing", "a<FILE:" + (dir_ / "none").string() + ">b", "ab", {}},
             {"first only",
              "<FILE:" + inner + "><FILE:" + inner + ">",
              "de N0CALL\n<FILE:" + inner + ">",
              {A::Transmit}},
             {"names itself", "<FILE:" + self + ">", std::string(kMaxFileNesting, 'x'), {}},
             {"capped", "<FILE:" + big + ">", std::string(kMaxMacroFileBytes, 'a'), {}},
             {"capped within a character",
              "<FILE:" + cut + ">",
              "\xE9" + std::string(kMaxMacroFileBytes - 3, 'b'),
              {}},
         }) {
        FakeMacroHost host;
        EXPECT_EQ(ExpandMacro(c.text, host), c.expected) << c.name;
        EXPECT_EQ(host.actions, c.actions) << c.name;
        EXPECT_TRUE(host.warnings.empty()) << c.name;
    }
}

}  // namespace
}  // namespace varkona
