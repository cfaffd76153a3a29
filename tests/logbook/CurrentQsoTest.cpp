/*
 * Exercises the contact being entered: how edits, captured fields, saving and clearing change
 * CurrentQso, its mirror texts and the log on disk. FakeHost stands in for the program, giving the
 * clock, mode, frequency and dialog answers and recording what it is told. The fixture joins the
 * two with a log in a temporary directory, so a test sets the host's fields, calls the contact,
 * then looks at its state, the host's messages or the log lines. The last tests cover free helpers
 * that need no host.
 */
#include "logbook/CurrentQso.h"

#include <gtest/gtest.h>

#include <functional>

#include "LogTestUtil.h"
#include "logbook/LogDate.h"
#include "logbook/LogFile.h"

namespace varkona {
namespace {

using test::Crlf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The answers are plain public fields read at each call, so a test can move the clock or change
// the mode halfway through. Warnings and questions go into the same list, in the order they came.
class FakeHost : public QsoHost {
public:
    double Now() override { return now; }
    ModemMode CurrentMode() const override { return mode; }
    double BandStartKilohertz() const override { return khz; }
    int LogPrecision() const override { return precision; }
    void NotifyQsoItems() override { ++notifications; }
    void NotifyQsoCommand() override { ++commands; }
    void Warn(const std::string& text) override { messages.push_back(text); }
    bool AskOkCancel(const std::string& text, bool) override {
        messages.push_back(text);
        return answer;
    }

    // Times are counted in days, so adding 1.0 moves the clock by a day. It stands still unless a
    // test moves it.
    double now = logdate::FromCivil(2024, 3, 1, 12, 0, 0);
    ModemMode mode = ModemMode::Bpsk31;
    double khz = 14070.0;
    int precision = 1;
    // The reply to each question; false plays the operator pressing Cancel.
    bool answer = true;
    int notifications = 0;
    int commands = 0;
    std::vector<std::string> messages;
};

// The order of the members matters: the contact is built from the host and the directory, so both
// must be declared before it and are destroyed after it.
class CurrentQsoTest : public ::testing::Test {
protected:
    TempDir dir;
    FakeHost host;
    CurrentQso qso{host, dir / "Varkona.log"};

    // Reads the log afresh through LogFile at each call. Lines keep their closing "\n", and a log
    // with nothing saved gives an empty list.
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines;
        LogFile log(dir / "Varkona.log");
        log.OpenForReading();
        std::string line;
        while (log.ReadLine(line)) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(CurrentQsoTest, AnEditMarksTheQsoUnsavedAndRefreshesTheMirror) {
    host.precision = 3;
    // The first argument is the call, the second the name and the sixth the notes. With no call
    // yet the edit counts as unsaved, but the mirror's time stays empty.
    qso.SetFromBar("", "B", "", "", "", "");
    EXPECT_TRUE(qso.qsoUnsaved);
    EXPECT_EQ(qso.UnsavedMark(), "*");
    EXPECT_EQ(qso.qsoTime, 0.0);  // no call yet: no time on
    EXPECT_EQ(qso.mirror.changed, "Yes");
    EXPECT_EQ(qso.mirror.name, "B");
    EXPECT_EQ(qso.mirror.time, "");
    qso.SetFromBar("n0call", "B", "", "", "", "");
    EXPECT_EQ(qso.mirror.time, "12:00");
    EXPECT_EQ(qso.mirror.mode, "BPSK");
    EXPECT_EQ(qso.mirror.khz, "14070.0");
    // Three decimals because the precision was set to 3 above: 14070.0 kHz becomes 14.070 MHz.
    EXPECT_EQ(qso.mirror.mhz, "14.070");
    EXPECT_GT(host.notifications, 0);

    host.mode = ModemMode::Fsk63;  // FSK63 has no mirror name: the last one stays
    qso.TouchQso();
    EXPECT_EQ(qso.mirror.mode, "BPSK");
}

TEST_F(CurrentQsoTest, TheMarkShowsOnlyWhileSomethingIsUnsaved) {
    // The steps run in order on one contact, each starting from what the last one left, so they
    // cannot be reordered. A touch alone raises the flag; the mark also needs some data in the
    // contact. That is why erasing the name takes the mark away while the flag stays up.
    const struct {
        const char* what;
        std::function<void(CurrentQso&)> step;
        bool unsaved;  // the flag other programs read as "Changed"
        const char* mark;
    } steps[] = {
        {"start", [](CurrentQso&) {}, false, " "},
        // The mode applied at start-up touches the empty contact.
        {"mode applied", [](CurrentQso& q) { q.TouchQso(); }, true, " "},
        {"name typed", [](CurrentQso& q) { q.SetFromBar("", "Bob", "", "", "", ""); }, true, "*"},
        {"name erased", [](CurrentQso& q) { q.SetFromBar("", "", "", "", "", ""); }, true, " "},
        {"call typed", [](CurrentQso& q) { q.SetFromBar("n0call", "", "", "", "", ""); }, true,
         "*"},
        {"saved", [](CurrentQso& q) { q.SaveCommand(); }, false, " "},
        {"band chosen", [](CurrentQso& q) { q.TouchQso(); }, true, "*"},
        {"cleared", [](CurrentQso& q) { q.ClearCommand(); }, false, " "},
    };
    for (const auto& s : steps) {
        s.step(qso);
        EXPECT_EQ(qso.qsoUnsaved, s.unsaved) << s.what;
        EXPECT_EQ(qso.HasUnsavedData(), std::string(s.mark) == "*") << s.what;
        EXPECT_EQ(qso.UnsavedMark(), s.mark) << s.what;
    }
}

TEST_F(CurrentQsoTest, CapturedCallLooksUpNameAndQthAndClearsTheRest) {
    WriteFile(dir / "Varkona.log",
              Crlf("0;N0CALL;20030105143000;;;;0;14070000;;BPSK;599;579;;;Bob;Kiev;;;;\n"
                   "0;N0CALLS;20030106143000;;;;0;14070000;;BPSK;599;579;;;;Lviv;;;;\n"
                   "0;W1AW;20030107143000;;;;0;14070000;;BPSK;599;579;;;Hiram;Newington;;;;\n"));
    // Set directly, without the entry bar, as leftovers of an earlier contact that the new call
    // must clear.
    qso.notes = "old";
    qso.rstSent = "599";
    qso.rstReceived = "579";
    qso.SetQsoField(0, "n0call");
    EXPECT_EQ(qso.call, "N0CALL");
    // The later N0CALLS record also matches, but its name is empty and does not wipe out "Bob"
    // from the first one.
    EXPECT_EQ(qso.name, "Bob");
    EXPECT_EQ(qso.qth, "Lviv");  // the last matching record wins, substring included
    EXPECT_EQ(qso.notes, "");
    EXPECT_EQ(qso.rstSent, "");
    EXPECT_EQ(qso.rstReceived, "");

    // Field 3 adds to the QTH after a space instead of replacing it.
    qso.SetQsoField(3, "Oblast");
    qso.SetQsoField(4, "loud");
    EXPECT_EQ(qso.qth, "Lviv Oblast");
    EXPECT_EQ(qso.notes, "loud");

    // Adding a second call neither looks anything up nor clears the rest, unlike capturing a new
    // one.
    qso.SetQsoField(0, qso.AddedCall("N1CALL"));
    EXPECT_EQ(qso.call, "N0CALL AND N1CALL");
    EXPECT_EQ(qso.name, "Bob");
    EXPECT_EQ(qso.notes, "loud");
    qso.SaveCommand();
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    // The log gets only the first call, without "AND N1CALL". The reports are empty because the
    // capture cleared them.
    EXPECT_EQ(lines[3],
              "0;N0CALL;20240301120000;;;;0;14070000;;BPSK;;;;;Bob;Lviv Oblast;loud;;;\n");
}

TEST_F(CurrentQsoTest, SaveFlows) {
    // Without a call there is no question, only the warning.
    qso.SaveWithConfirmation();
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Call field is empty.\nQSO data not saved."}));
    EXPECT_FALSE(qso.CanSave());
    host.messages.clear();

    host.mode = ModemMode::Fsk63;
    qso.SetFromBar("dl1ab", "Hans", "", "", "", "");
    ASSERT_TRUE(qso.CanSave());
    host.answer = false;
    qso.SaveWithConfirmation();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Save QSO with DL1AB ?"}));
    // Cancel leaves the log without a line, and the contact can still be saved below.
    EXPECT_TRUE(LogLines().empty());

    host.answer = true;
    qso.SaveCommand();
    EXPECT_FALSE(qso.qsoUnsaved);
    EXPECT_EQ(qso.mirror.changed, "No");
    EXPECT_EQ(qso.qsoCommand, "Save");
    ASSERT_EQ(LogLines().size(), 1u);
    // FSK63 has no name of its own in the log, so the mode is written as UNKN.
    EXPECT_NE(LogLines()[0].find(";UNKN;"), std::string::npos);

    host.messages.clear();
    qso.SaveCommand();  // unchanged: asks, and OK saves a second identical line
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"QSO data is already saved.\nSave anyway?"}));
    ASSERT_EQ(LogLines().size(), 2u);
    // The lines can be identical because the host's clock has not moved between the two saves.
    EXPECT_EQ(LogLines()[0], LogLines()[1]);

    // A log that cannot be written keeps the QSO unsaved and says why.
    CurrentQso blocked(host, dir.Path());
    // This contact's log path is a directory, so it cannot be opened for appending.
    blocked.SetFromBar("W1AW", "", "", "", "", "");
    host.messages.clear();
    blocked.SaveCommand();
    EXPECT_TRUE(blocked.qsoUnsaved);
    ASSERT_EQ(host.messages.size(), 1u);
    // Only the start of the message is compared, since the reason that follows depends on the
    // system.
    EXPECT_EQ(host.messages[0].rfind("QSO data not saved.\n", 0), 0u);
}

TEST_F(CurrentQsoTest, ClearFlows) {
    // An empty contact is cleared without asking, by either route.
    qso.ClearWithConfirmation();
    qso.ClearCommand();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(qso.CanClear());

    // A note without a call is already enough to make clearing ask.
    qso.SetFromBar("", "", "", "", "", "note");
    host.now += 1.0;
    host.answer = false;
    qso.ClearWithConfirmation();
    EXPECT_EQ(qso.notes, "note");
    host.answer = true;
    qso.ClearWithConfirmation();
    EXPECT_EQ(host.messages, (std::vector<std::string>{"Clear QSO data?", "Clear QSO data?"}));
    EXPECT_EQ(qso.notes, "");
    EXPECT_FALSE(qso.qsoUnsaved);
    EXPECT_EQ(qso.qsoTime, 0.0);
}

// Time on is when the contact's call was first entered or captured (or as the
// operator corrected it); time off is when it is saved.
TEST_F(CurrentQsoTest, TimeOnIsWhenTheCallCameAndTimeOffIsTheSave) {
    const double t0 = logdate::FromCivil(2026, 12, 18, 2, 59, 11);
    // One minute is 1/1440 of a day, so at(7) is 03:06:11.
    const auto at = [&](int minutes) { return t0 + minutes / 1440.0; };
    // The empty filter matches every record, so the loop ends on the newest one. Times are
    // compared as text to the second, which hides the rounding of fractions of a day.
    const auto lastStart = [&] {
        LogFile log(dir / "Varkona.log");
        QsoRecord r(0.0);
        double start = 0, end = 0;
        for (bool ok = log.Scan("", r); ok; ok = log.Next(r)) {
            start = r.start;
            end = r.end;
        }
        return std::pair{logdate::Format(start, "%H:%M:%S"), logdate::Format(end, "%H:%M:%S")};
    };

    // Typed: the first letter of the call starts the clock; the rest of the
    // call, the name and the report do not move it.
    host.now = at(0);
    qso.SetFromBar("g", "", "", "", "", "");
    host.now = at(1);
    qso.SetFromBar("g4xyz", "Ann", "", "", "", "");
    host.now = at(3);
    qso.SetFromBar("g4xyz", "Ann", "", "599", "", "");
    EXPECT_EQ(logdate::Format(qso.qsoTime, "%H:%M:%S"), "02:59:11");
    host.now = at(7);
    qso.SaveCommand();
    EXPECT_EQ(lastStart(), (std::pair<std::string, std::string>{"02:59:11", "03:06:11"}));

    // A call typed over the saved contact begins the next one.
    host.now = at(10);
    // The name and report are unchanged; the new call after a save is what restarts the clock, at
    // ten minutes past the first time.
    qso.SetFromBar("dl1abc", "Ann", "", "599", "", "");
    EXPECT_EQ(logdate::Format(qso.qsoTime, "%H:%M:%S"), "03:09:11");

    // Captured from the receive pane: a new call restarts, "and" another does not.
    host.now = at(12);
    qso.SetQsoField(0, "pa3weak");
    host.now = at(13);
    qso.SetQsoField(0, qso.AddedCall("N0WEA"));
    qso.SetQsoField(1, "Wim");
    EXPECT_EQ(logdate::Format(qso.qsoTime, "%H:%M:%S"), "03:11:11");

    // The operator corrects it; the save keeps the correction.
    const auto typed = TimeOnFromText("03:05", host.now);
    ASSERT_TRUE(typed);
    qso.SetTimeOn(*typed);
    host.now = at(20);
    qso.SaveCommand();
    // The save came at 03:19:11, but the end reads back 14 whole minutes after the start. The
    // first contact kept its 11 seconds because its start had them and it lasted exactly 7
    // minutes.
    EXPECT_EQ(lastStart(), (std::pair<std::string, std::string>{"03:05:00", "03:19:00"}));

    // Clearing leaves no time on until the next call.
    qso.ClearCommand();
    EXPECT_EQ(qso.qsoTime, 0.0);
    qso.SetFromBar("", "", "", "", "", "note");
    EXPECT_EQ(qso.qsoTime, 0.0);
}

TEST(CurrentQsoHelpers, TimeOnFromText) {
    const double now = logdate::FromCivil(2026, 12, 18, 0, 20, 0);
    const struct {
        const char* text;
        const char* expected;  // "" for refused
    } cases[] = {
        {"00:15", "2026-12-18 00:15:00"},
        {"0015", "2026-12-18 00:15:00"},
        {"0:15:30", "2026-12-18 00:15:30"},
        // Later than an hour ahead: the contact began before midnight.
        {"23:50", "2026-12-17 23:50:00"},
        {"01:00", "2026-12-18 01:00:00"},
        {"24:00", ""},
        {"12:60", ""},
        {"12", ""},
        {"ab:cd", ""},
        {":1215", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto t = TimeOnFromText(c.text, now);
        EXPECT_EQ(t ? logdate::Format(*t, "%Y-%m-%d %H:%M:%S") : "", c.expected) << c.text;
    }
}

TEST(CurrentQsoHelpers, MirrorOfALoggedContactAndBandList) {
    QsoRecord r(logdate::FromCivil(2003, 1, 5, 14, 30, 0));
    r.call = "N0CALL";
    r.frequency = 14070150;
    r.rstReceived = "579";
    const QsoMirrorTexts m = MirrorForLoggedQso(r);
    EXPECT_EQ(m.call, "N0CALL");
    EXPECT_EQ(m.rstRcv, "579");
    EXPECT_EQ(m.time, "14:30");
    // 14.07015 MHz rounded to one decimal.
    EXPECT_EQ(m.mhz, "14.1");
    EXPECT_EQ(m.changed, "No");

    EXPECT_EQ(LogBarBandIndices(0, 11).size(), 11u);
    EXPECT_EQ(LogBarBandIndices(1, 11), (std::vector<int>{1, 4, 6, 8}));
    EXPECT_EQ(LogBarBandIndices(2, 11), (std::vector<int>{1, 4}));
    // The second choice picks bands 1, 4, 6 and 8; with only five bands, 6 and 8 are past the end
    // and drop out.
    EXPECT_EQ(LogBarBandIndices(1, 5), (std::vector<int>{1, 4}));
}

}  // namespace
}  // namespace varkona
