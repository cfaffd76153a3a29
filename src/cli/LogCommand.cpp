/*
 * Adds to, exchanges and searches a contact log from the command line. RunLog parses the options,
 * checks that they fit the action, settles the log's path and then runs the action; import and
 * merge share ReportMerge, while add goes to RunLogAdd. Adding uses CurrentQso, with
 * CommandLineQsoHost supplying the mode, frequency and time and keeping the saved record or the
 * warning. Once saved, the contact is offered to a running window through AnnounceOnLink. Usage
 * errors return status 2.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/Bands.h"
#include "app/MainFrameLogic.h"
#include "base/AppPaths.h"
#include "base/SettingsStore.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "cli/ModeOption.h"
#include "cli/OtherProgramsRun.h"
#include "logbook/CurrentQso.h"
#include "logbook/LogBrowser.h"
#include "logbook/LogDate.h"
#include "logbook/LogExchange.h"
#include "logbook/LogFile.h"
#include "logbook/LogModeName.h"
#include "rig/LinkClient.h"
#include "rig/LinkServer.h"

namespace varkona::cli {

namespace {

void PrintLogUsage(std::FILE* out) {
    std::fprintf(
        out,
        "Usage: varkona-cli log [--log PATH] import FILE.adi\n"
        "       varkona-cli log [--log PATH] [--adif-layout 3|old] export FILE.adi\n"
        "       varkona-cli log [--log PATH] merge FILE.log\n"
        "       varkona-cli log [--log PATH] search TEXT\n"
        "       varkona-cli log [--log PATH] add --call CALL [--freq F | --band B]\n"
        "              [--mode MODE] [--name N] [--qth Q] [--rst-sent R] [--rst-rcvd R]\n"
        "              [--notes T] [--time \"YYYY-MM-DD HH:MM[:SS]\"] [--wsjtx-udp HOST:PORT]\n\n"
        "Works on Varkona.log in the data folder, or on the log given with --log\n"
        "(before or after the action).\n"
        "import/merge add the contacts of an ADIF file or another log in order of\n"
        "start time; a contact whose start time is already logged is skipped. The\n"
        "previous log is kept as Varkona.log.bak.\n"
        "export writes ADIF 3.1 (MODE/SUBMODE, BAND, FREQ in MHz); --adif-layout old\n"
        "writes the program's first ADIF layout instead.\n"
        "search lists the contacts whose line contains TEXT (any case); \"/\" lists\n"
        "the whole log.\n"
        "add logs one contact as the window's log bar saves it, with the same checks\n"
        "and messages: --freq in Hz (a number below 1000 is MHz, as in ADIF) or\n"
        "--band by its name in the band list (its dial frequency), --mode bpsk31\n"
        "(the default), qpsk31, bpsk63 or fsk31, --time in UTC (default now). The\n"
        "other programs switched on in the settings are told of it (WSJT-X UDP,\n"
        "the contact broadcast, ADIF over UDP); --wsjtx-udp sends the WSJT-X\n"
        "messages to HOST:PORT as well. A running Varkona window announces it on\n"
        "its program link as its own save does.\n");
}

// Each count picks its own ending: 1 gives "contact", while 0 and 2 give "contacts". Dropped log
// lines are mentioned only if there were some.
void PrintSummary(const MergeSummary& s, const char* what) {
    std::printf("%s %zu contact%s, skipped %zu duplicate%s and %zu invalid %s", what, s.added,
                s.added == 1 ? "" : "s", s.duplicates, s.duplicates == 1 ? "" : "s", s.invalid,
                s.invalid == 1 ? "entry" : "entries");
    if (s.logLinesDropped > 0) {
        std::printf("; dropped %zu log line%s that %s no contact", s.logLinesDropped,
                    s.logLinesDropped == 1 ? "" : "s", s.logLinesDropped == 1 ? "was" : "were");
    }
    std::printf(".\n");
}

// The problems are printed before the result is looked at, so they are seen even when the merge
// failed. They go to standard error, the summary to standard output.
int ReportMerge(const MergeSummary& s, const char* what) {
    for (const auto& problem : s.problems) {
        std::fprintf(stderr, "varkona-cli log: skipped %s\n", problem.c_str());
    }
    // The list of problems can be shorter than the count: 25 invalid entries with 20 described
    // give "skipped 5 more". The test also keeps the unsigned subtraction from wrapping round.
    if (s.invalid > s.problems.size()) {
        std::fprintf(stderr, "varkona-cli log: skipped %zu more invalid entries\n",
                     s.invalid - s.problems.size());
    }
    if (s.result != 0) {
        std::fprintf(stderr, "varkona-cli log: %s (Error %i); the log is unchanged\n",
                     s.error.c_str(), s.result);
        return 1;
    }
    PrintSummary(s, what);
    return 0;
}

// The log bar's host for a contact given on the command line: the mode, the
// band's dial frequency and the time come from the options, warnings go to
// standard error, questions are answered "no", and a saved contact goes to
// the other programs.
class CommandLineQsoHost final : public QsoHost {
public:
    CommandLineQsoHost(ModemMode mode, double kilohertz, double time)
        : mode_(mode), kilohertz_(kilohertz), time_(time) {}

    // Fixed for the whole run, so each question asked during one save gets the same time.
    double Now() override { return time_; }
    ModemMode CurrentMode() const override { return mode_; }
    double BandStartKilohertz() const override { return kilohertz_; }
    // Kept, not printed: a later warning replaces an earlier one, and RunLogAdd shows it if no
    // contact was saved.
    void Warn(const std::string& text) override { warning_ = text; }
    // Keeps the record first, because a filled saved_ is how RunLogAdd learns that the save
    // succeeded.
    void QsoSaved(const QsoRecord& record) override {
        saved_ = record;
        if (others_ != nullptr) {
            others_->Session().QsoSaved(record, station_);
        }
    }

    // Call before the save. The pointer is not owned and must stay valid until the save is over;
    // without this call it is null and the contact is only recorded here.
    void TellOthers(CliOtherPrograms* others, StationIdentity station) {
        others_ = others;
        station_ = std::move(station);
    }
    const std::string& Warning() const { return warning_; }
    const std::optional<QsoRecord>& Saved() const { return saved_; }

private:
    ModemMode mode_;
    double kilohertz_;
    double time_;
    std::string warning_;
    // Empty until QsoSaved is called.
    std::optional<QsoRecord> saved_;
    CliOtherPrograms* others_ = nullptr;
    StationIdentity station_;
};

// The running window, if there is one, announces the saved contact to its
// link's clients as its own save would (ProgramLink::SetLogPath). No window
// running is no error: the log is the record, and nothing is said.
void AnnounceOnLink(QsoRecord saved) {
    std::string socket;
    // A socket named in the environment comes before the one in the runtime folder, and an empty
    // value counts as not set. With neither, there is nowhere to connect.
    if (const char* env = std::getenv(kLinkSocketEnv); env != nullptr && *env != '\0') {
        socket = env;
    } else if (const auto dir = RuntimeDir()) {
        socket = (*dir / kLinkSocketName).string();
    } else {
        return;
    }
    LinkClient client;
    if (!client.ConnectUnix(socket)) {
        return;
    }
    std::string line = LogFile::Format(saved);
    // Removes exactly one character, so it relies on Format ending the line with a single one.
    line.pop_back();  // its line end
    // A failure here is reported but does not change the exit status, because the contact is
    // already in the log.
    if (!client.Poke("QSO", "Logged", line, 2000)) {
        std::fprintf(stderr,
                     "varkona-cli log add: the running Varkona did not announce the contact on "
                     "its program link: %s\n",
                     client.LastError().c_str());
    }
}

// "14070000", "14070 kHz", "14.07 MHz", or a plain number below 1000 as MHz.
std::optional<double> ParseRadioFrequency(std::string text) {
    double scale = 1.0;
    std::string lower;
    // Drops spaces and lowers ASCII letters only, whatever the locale: "14070 kHz" becomes
    // "14070khz".
    for (const char c : text) {
        if (c != ' ') {
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    // A unit counts only with something in front of it, so a bare "hz" stays whole and then fails
    // as a number.
    const auto strip = [&](std::string_view unit, double s) {
        if (lower.size() > unit.size() && lower.ends_with(unit)) {
            lower.resize(lower.size() - unit.size());
            scale = s;
            return true;
        }
        return false;
    };
    // "hz" has to come last, because "mhz" and "khz" end in it as well. The first match ends the
    // chain, so only one unit is removed.
    const bool unit = strip("mhz", 1e6) || strip("khz", 1e3) || strip("hz", 1.0);
    const auto value = ParseNumber(lower);
    if (!value || *value <= 0) {
        return std::nullopt;
    }
    // Without a unit, 14.07 becomes 14070000 Hz, while 14070000 is left as it is. A written unit
    // turns this rule off: "500 Hz" stays 500 and is refused below.
    if (!unit && *value < 1000) {
        scale = 1e6;
    }
    const double hz = *value * scale;
    // The upper limit is 2 to the power of 31, so an accepted frequency in whole hertz fits a
    // signed 32-bit integer.
    if (hz < 1e3 || hz >= 2147483648.0) {
        return std::nullopt;
    }
    return hz;
}

// "YYYY-MM-DD HH:MM[:SS]" (or with "T", and an optional "Z"), UTC.
std::optional<double> ParseUtcTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char sep = 0;
    int used = 0;
    std::string t = text;
    if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) {
        t.pop_back();
    }
    // The first %n notes the length read up to the minutes, the second overwrites it after the
    // seconds; neither counts in n. "YYYY-MM-DD HH:MM" gives n 6 and used 16, and with ":SS" they
    // are 7 and 19. Any text left over makes used differ from the length, and the time is refused.
    const int n = std::sscanf(t.c_str(), "%4d-%2d-%2d%c%2d:%2d%n:%2d%n", &y, &mo, &d, &sep, &h, &mi,
                              &used, &sec, &used);
    if (n < 6 || (sep != ' ' && sep != 'T' && sep != 't') ||
        static_cast<std::size_t>(used) != t.size()) {
        return std::nullopt;
    }
    // Only the lower limit of the day is tested here, since the upper one depends on the month and
    // year. The conversion to days and back below settles that: a day that does not exist comes
    // back as a different date.
    if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59 || y < 1900 || y > 9999) {
        return std::nullopt;
    }
    const double days = logdate::FromCivil(y, mo, d, h, mi, sec);
    const CivilTime back = logdate::ToCivil(days);
    if (back.day != d || back.month != mo) {
        return std::nullopt;  // 31 April and the like
    }
    return days;
}

// Gathers and checks the options, then leaves the checks on the contact and the writing to
// CurrentQso. Wrong options return before the save, so they leave the log untouched.
int RunLogAdd(const ParsedOptions& options, const std::filesystem::path& logPath) {
    constexpr std::string_view kCmd = "log add";
    // An option that was not given reads the same as one given empty.
    const auto text = [&](const char* name) {
        const std::string* v = options.Value(name);
        return v != nullptr ? *v : std::string();
    };
    // The band list, the station data and the other programs come from the operator's settings,
    // even when --log names another log.
    SettingsStore store(SettingsStore::DefaultPath());
    double hz = 0.0;
    if (options.Has("freq") && options.Has("band")) {
        return Fail(kCmd, "give --freq or --band, not both", 2);
    }
    if (const std::string* f = options.Value("freq")) {
        const auto parsed = ParseRadioFrequency(*f);
        if (!parsed) {
            return Fail(
                kCmd,
                "--freq takes a frequency such as 14070000, 14070 kHz or 14.07, not '" + *f + "'",
                2);
        }
        hz = *parsed;
    } else {
        BandTable bands;
        bands.Load(store);
        std::string wanted = text("band");
        if (wanted.empty()) {
            return Fail(kCmd, "give the frequency (--freq) or the band (--band)", 2);
        }
        std::string names;
        bool found = false;
        // Ends at the first match. The names met on the way are collected for the error message,
        // which is needed only when the whole table has been searched.
        for (int i = 0; i < BandTable::kBandCount && !found; ++i) {
            const Band& band = bands.At(i);
            if (band.name.empty()) {
                continue;
            }
            names += (names.empty() ? "" : ", ") + band.name;
            // The sizes must be compared first, because std::equal reads as many characters from
            // wanted as the band's name has.
            if (band.name.size() == wanted.size() &&
                std::equal(band.name.begin(), band.name.end(), wanted.begin(), [](char a, char b) {
                    // tolower is undefined for negative values, which a plain char can have
                    // outside ASCII; hence the casts.
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                // The table counts in kilohertz: 14070 becomes 14070000 Hz.
                hz = static_cast<double>(band.spectrumStart) * 1000.0;
                found = true;
            }
        }
        if (!found) {
            return Fail(kCmd, "no band '" + wanted + "' in the band list (" + names + ")", 2);
        }
    }
    ModeOption mode = *FindMode("bpsk31");
    if (const std::string* m = options.Value("mode")) {
        const auto found = FindMode(*m);
        // A mode can be known to FindMode and still have no name for the log; it is refused as
        // well.
        if (!found || !LogModeName(found->mode)) {
            return Fail(kCmd, "--mode takes bpsk31, qpsk31, bpsk63 or fsk31, not '" + *m + "'", 2);
        }
        mode = *found;
    }
    double time = logdate::NowUtc();
    if (const std::string* t = options.Value("time")) {
        const auto parsed = ParseUtcTime(*t);
        if (!parsed) {
            return Fail(
                kCmd,
                "--time takes \"YYYY-MM-DD HH:MM\" or \"YYYY-MM-DD HH:MM:SS\" (UTC), not '" + *t +
                    "'",
                2);
        }
        time = *parsed;
    }
    std::string error;
    // others is empty when the options are wrong; *others can be null when no program is to be
    // told. Here the stored settings go in together with the command line.
    auto others = CliOtherPrograms::Make(options, OtherProgramsSettings::Load(store), error);
    if (!others) {
        return Fail(kCmd, error, 2);
    }

    // The host counts in kilohertz, so 14070000 Hz goes in as 14070.
    CommandLineQsoHost host(mode.mode, hz / 1000.0, time);
    const StationIdentity station{store.ReadString("Station", "Call", ""), StationLocator(store)};
    CurrentQso qso(host, logPath);
    // The received report goes before the sent one. All the arguments are strings, so a swap would
    // compile without complaint.
    qso.SetFromBar(text("call"), text("name"), text("qth"), text("rst-rcvd"), text("rst-sent"),
                   text("notes"));
    if (*others) {
        // Has to come before SaveCommand, during which the host's QsoSaved passes the record on.
        host.TellOthers(others->get(), station);
        StationStatus status;
        status.dialHz = static_cast<std::uint64_t>(hz);
        status.mode = ModeForOtherPrograms(LogModeName(mode.mode).value_or(""));
        // Read back from qso and not from the options, so the status carries the call as
        // SetFromBar left it.
        status.dxCall = qso.call;
        status.report = qso.rstSent;
        status.decoding = false;
        status.deCall = station.call;
        status.deGrid = station.locator;
        (*others)->Start(status);
    }
    // Finish waits until after the save, so the other programs can still be reached when the
    // record is passed on.
    qso.SaveCommand();
    if (*others) {
        (*others)->Finish();
    }
    // The host is what tells whether the contact was stored. If it holds no warning either, a
    // general message stands in, and line breaks become spaces so that the error stays on one
    // line.
    if (!host.Saved()) {
        std::string message = host.Warning().empty() ? "QSO data not saved." : host.Warning();
        std::replace(message.begin(), message.end(), '\n', ' ');
        return Fail(kCmd, message);
    }
    const QsoRecord& r = *host.Saved();
    AnnounceOnLink(r);
    // Printed from the saved record, so it shows what went into the log. 14070000 Hz appears as
    // 14.070000 MHz, and a report that is empty loses its label too.
    std::printf("Logged %s %s UTC %.6f MHz %s%s%s%s%s\n", r.call.c_str(),
                logdate::Format(r.start, "%Y-%m-%d %H:%M:%S").c_str(), r.frequency / 1e6,
                r.mode.c_str(), r.rstSent.empty() ? "" : " sent ", r.rstSent.c_str(),
                r.rstReceived.empty() ? "" : " rcvd ", r.rstReceived.c_str());
    return 0;
}

int RunLog(int argc, char** argv) {
    // Looks for a request for help before parsing, so it is answered even beside a wrong option.
    // The scan ends at "--", after which words are plain arguments.
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--help") == 0 || std::strcmp(argv[n], "-h") == 0) {
            PrintLogUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[n], "--") == 0) {
            break;
        }
    }
    // Options go before or after the action and its argument.
    static constexpr OptionSpec kSpecs[] = {
        {"log", true},      {"adif-layout", true}, {"call", true},  {"freq", true},
        {"band", true},     {"mode", true},        {"name", true},  {"qth", true},
        {"rst-sent", true}, {"rst-rcvd", true},    {"notes", true}, {"time", true},
        kWsjtxUdpSpec};
    std::string error;
    const auto options = ParseOptions(argc, argv, kSpecs, error);
    if (!options) {
        return Fail("log", error + " (see varkona-cli log --help)", 2);
    }
    const auto& args = options->positional;
    if (args.empty()) {
        return Fail("log", "missing the action: import, export, merge or search", 2);
    }
    static constexpr std::string_view kActions[] = {"import", "export", "merge", "search", "add"};
    if (std::find(std::begin(kActions), std::end(kActions), args[0]) == std::end(kActions)) {
        return Fail("log",
                    "unknown action '" + args[0] + "' (import, export, merge, search or add)", 2);
    }
    // The parser accepts these options for each action, so they are refused here where they would
    // have no effect. An option added for add alone belongs both here and in kSpecs.
    static constexpr const char* kAddOnly[] = {"call",  "freq", "band",     "mode",
                                               "name",  "qth",  "rst-sent", "rst-rcvd",
                                               "notes", "time", "wsjtx-udp"};
    if (args[0] != "add") {
        for (const char* name : kAddOnly) {
            if (options->Has(name)) {
                return Fail("log", std::string("--") + name + " goes with add", 2);
            }
        }
    } else if (args.size() > 1) {
        return Fail("log", "unexpected argument '" + args[1] + "'", 2);
    }
    if (args.size() < 2 && args[0] != "add") {
        return Fail(
            "log",
            args[0] + (args[0] == "search" ? " needs the text to look for" : " needs a file"), 2);
    }
    // Past this point add has one word in args and the other actions have exactly two, which makes
    // the use of args[1] below valid.
    if (args.size() > 2) {
        return Fail("log", "unexpected argument '" + args[2] + "'", 2);
    }
    std::optional<std::filesystem::path> logPath;
    if (const std::string* log = options->Value("log")) {
        logPath = *log;
    }
    const std::string& action = args[0];
    // The data folder is looked up only without --log, so a failure there cannot stop a run on a
    // named log.
    if (!logPath) {
        const auto dir = DataDir();
        if (!dir) {
            std::fprintf(stderr, "varkona-cli log: cannot create the data folder\n");
            return 1;
        }
        logPath = *dir / LogFile::kFileName;
    }
    // A run killed in the middle of a rewrite leaves its temporary file.
    LogFile(*logPath).RemoveStaleTemporary();

    // Must leave before args[1] is read below, because add has no second word.
    if (action == "add") {
        return RunLogAdd(*options, *logPath);
    }
    const std::filesystem::path arg = args[1];

    if (action == "import") {
        return ReportMerge(ImportAdif(*logPath, arg), "Imported");
    }
    if (action == "merge") {
        return ReportMerge(MergeLogFile(*logPath, arg), "Merged");
    }
    if (action == "export") {
        AdifExportOptions adifOptions;
        adifOptions.programVersion = kProgramVersion;
        // "3" keeps the default layout of AdifExportOptions. A wrong value returns before the
        // export begins, so no file is written.
        if (const std::string* layout = options->Value("adif-layout")) {
            if (*layout == "old") {
                adifOptions.layout = AdifLayout::Legacy;
            } else if (*layout != "3") {
                return Fail("log", "--adif-layout takes 3 or old, not '" + *layout + "'", 2);
            }
        }
        const ExportSummary e = ExportAdif(*logPath, arg, DefaultWriterFactory(), {}, adifOptions);
        if (!e.ok) {
            std::fprintf(stderr, "varkona-cli log: %s\n", e.error.c_str());
            return 1;
        }
        std::printf("Exported %zu contact%s to %s.\n", e.exported, e.exported == 1 ? "" : "s",
                    arg.c_str());
        return 0;
    }
    if (action == "search") {
        const auto rows = SearchLog(*logPath, args[1]);
        // The contacts go to standard output and the count to standard error, so a pipe receives
        // only contacts. As with grep, finding nothing gives status 1.
        for (const auto& row : rows) {
            std::fputs(FormatQsoTextLine(row).c_str(), stdout);
        }
        std::fprintf(stderr, "%zu contact%s found.\n", rows.size(), rows.size() == 1 ? "" : "s");
        return rows.empty() ? 1 : 0;
    }
    // An action added to kActions without a branch above would end here, with status 2 and no
    // message.
    return 2;  // every action is handled above
}

const CliCommandRegistrar kRegistrar({"log", "import, export, merge, search and add to the log",
                                      RunLog});

}  // namespace

}  // namespace varkona::cli
