#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/MainFrameLogic.h"
#include "base/AppPaths.h"
#include "cli/CliCommand.h"
#include "cli/CliOptions.h"
#include "logbook/LogBrowser.h"
#include "logbook/LogExchange.h"
#include "logbook/LogFile.h"

namespace varkona::cli {

namespace {

void PrintLogUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: varkona-cli log [--log PATH] import FILE.adi\n"
                 "       varkona-cli log [--log PATH] [--adif-layout 3|old] export FILE.adi\n"
                 "       varkona-cli log [--log PATH] merge FILE.log\n"
                 "       varkona-cli log [--log PATH] search TEXT\n\n"
                 "Works on Varkona.log in the data folder, or on the log given with --log\n"
                 "(before or after the action).\n"
                 "import/merge add the contacts of an ADIF file or another log in order of\n"
                 "start time; a contact whose start time is already logged is skipped. The\n"
                 "previous log is kept as Varkona.log.bak.\n"
                 "export writes ADIF 3.1 (MODE/SUBMODE, BAND, FREQ in MHz); --adif-layout old\n"
                 "writes the program's first ADIF layout instead.\n"
                 "search lists the contacts whose line contains TEXT (any case); \"/\" lists\n"
                 "the whole log.\n");
}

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

int ReportMerge(const MergeSummary& s, const char* what) {
    for (const auto& problem : s.problems) {
        std::fprintf(stderr, "varkona-cli log: skipped %s\n", problem.c_str());
    }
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

int RunLog(int argc, char** argv) {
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
    static constexpr OptionSpec kSpecs[] = {{"log", true}, {"adif-layout", true}};
    std::string error;
    const auto options = ParseOptions(argc, argv, kSpecs, error);
    if (!options) {
        return Fail("log", error + " (see varkona-cli log --help)", 2);
    }
    const auto& args = options->positional;
    if (args.empty()) {
        return Fail("log", "missing the action: import, export, merge or search", 2);
    }
    static constexpr std::string_view kActions[] = {"import", "export", "merge", "search"};
    if (std::find(std::begin(kActions), std::end(kActions), args[0]) == std::end(kActions)) {
        return Fail("log", "unknown action '" + args[0] + "' (import, export, merge or search)", 2);
    }
    if (args.size() < 2) {
        return Fail(
            "log",
            args[0] + (args[0] == "search" ? " needs the text to look for" : " needs a file"), 2);
    }
    if (args.size() > 2) {
        return Fail("log", "unexpected argument '" + args[2] + "'", 2);
    }
    std::optional<std::filesystem::path> logPath;
    if (const std::string* log = options->Value("log")) {
        logPath = *log;
    }
    const std::string& action = args[0];
    const std::filesystem::path arg = args[1];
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

    if (action == "import") {
        return ReportMerge(ImportAdif(*logPath, arg), "Imported");
    }
    if (action == "merge") {
        return ReportMerge(MergeLogFile(*logPath, arg), "Merged");
    }
    if (action == "export") {
        AdifExportOptions adifOptions;
        adifOptions.programVersion = kProgramVersion;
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
        for (const auto& row : rows) {
            std::fputs(FormatQsoTextLine(row).c_str(), stdout);
        }
        std::fprintf(stderr, "%zu contact%s found.\n", rows.size(), rows.size() == 1 ? "" : "s");
        return rows.empty() ? 1 : 0;
    }
    return 2;  // every action is handled above
}

const CliCommandRegistrar kRegistrar({"log", "import, export, merge and search the log", RunLog});

}  // namespace

}  // namespace varkona::cli
