// Import and merge speed on logs of realistic size. The "maxrss_kb" counter is
// the process's peak resident memory: it stays the same from 10 000 to
// 100 000 records because import and merge stream their inputs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "logbook/LogBrowser.h"
#include "logbook/LogExchange.h"
#include "logbook/LogFile.h"

namespace {

namespace fs = std::filesystem;

// Paths of one generated data set. The benchmarks copy baseLog to Varkona.log before they work on
// it, so the generated inputs can serve again.
struct Files {
    fs::path dir;
    fs::path baseLog;
    fs::path adif;
    fs::path otherLog;
};

std::string Stamp(int i, int offsetSeconds) {
    // Contacts one minute apart from 1 January 2020; the two inputs interleave.
    const long long t = static_cast<long long>(i) * 60 + offsetSeconds;
    // The calendar here has 28-day months and 336-day years, so every date is valid without month
    // lengths or leap years. Record 40320 is 28 days in: month 1 + 28 / 28 = 2, day 1 + 28 % 28 =
    // 1, giving 20200201000000.
    const int day = static_cast<int>(t / 86400);
    const int rest = static_cast<int>(t % 86400);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", 2020 + day / 336, 1 + day % 336 / 28,
                  1 + day % 28, rest / 3600, rest / 60 % 60, rest % 60);
    return buf;
}

// Removes the generated files when the program ends.
struct MadeFiles : std::map<int, Files> {
    // Runs before the map base is destroyed, so the entries can still be read. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    ~MadeFiles() {
        for (const auto& entry : *this) {
            std::error_code ec;
            fs::remove_all(entry.second.dir, ec);
        }
    }
};

const Files& MakeFiles(int records) {
    // Google Benchmark may call a benchmark function several times to settle its iteration count;
    // this cache keeps those calls from writing the files again. References into a std::map stay
    // valid when other sizes are added.
    static MadeFiles made;
    auto it = made.find(records);
    if (it != made.end()) {
        return it->second;
    }
    Files f;
    f.dir = fs::temp_directory_path() /
            ("varkona-bench-" + std::to_string(::getpid()) + "-" + std::to_string(records));
    fs::create_directories(f.dir);
    f.baseLog = f.dir / "base.log";
    f.adif = f.dir / "in.adi";
    f.otherLog = f.dir / "other.log";
    std::ofstream log(f.baseLog, std::ios::binary);
    std::ofstream adif(f.adif, std::ios::binary);
    std::ofstream other(f.otherLog, std::ios::binary);
    adif << "Generated for a benchmark\r\n<ADIF_VER:5>3.1.4<EOH>\r\n";
    // The three files use the call prefixes DL, OK and G, so no input repeats a contact of another
    // and the import can expect to add every record.
    for (int i = 0; i < records; ++i) {
        const std::string a = Stamp(i, 0);
        const std::string b = Stamp(i, 30);
        log << "0;DL" << i << "AB;" << a
            << ";;;;0;14070000;;BPSK;599;599;;;Hans;Berlin;tnx for the qso;;;\r\n";
        other << "0;OK" << i << "AB;" << b << ";;;;0;7035000;;BPSK;599;599;;;Jan;Praha;;;;\r\n";
        const std::string call = "G" + std::to_string(i) + "XYZ";
        // The call grows with i, so its ADIF length is computed: G0XYZ has 5 characters, G9999XYZ
        // has 8. The stamp splits into 8 date digits and 6 time digits.
        adif << "<CALL:" << call.size() << ">" << call << "<QSO_DATE:8>" << b.substr(0, 8)
             << "<TIME_ON:6>" << b.substr(8) << "<FREQ:9>14.070150<MODE:4>BPSK<RST_SENT:3>599"
             << "<RST_RCVD:3>579<NAME:5>Peter<QTH:6>London<COMMENT:13>nice signal 1<EOR>\r\n";
    }
    return made.emplace(records, f).first->second;
}

long MaxRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // A high-water mark, in kilobytes on Linux. It never falls, so it also covers benchmarks that
    // ran earlier in this process.
    return usage.ru_maxrss;
}

void PrepareLog(const Files& f) {
    fs::copy_file(f.baseLog, f.dir / "Varkona.log", fs::copy_options::overwrite_existing);
}

void BM_ImportAdif(benchmark::State& state) {
    const Files& f = MakeFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Without a fresh copy, a later pass would import into a log that already holds the same
        // contacts.
        PrepareLog(f);
        state.ResumeTiming();
        const auto s = varkona::ImportAdif(f.dir / "Varkona.log", f.adif);
        if (s.result != 0 || s.added != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("import failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["maxrss_kb"] = static_cast<double>(MaxRssKb());
}
BENCHMARK(BM_ImportAdif)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MergeLog(benchmark::State& state) {
    const Files& f = MakeFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        PrepareLog(f);
        state.ResumeTiming();
        const auto s = varkona::MergeLogFile(f.dir / "Varkona.log", f.otherLog);
        if (s.result != 0) {
            state.SkipWithError("merge failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["maxrss_kb"] = static_cast<double>(MaxRssKb());
}
BENCHMARK(BM_MergeLog)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SearchLog(benchmark::State& state) {
    const Files& f = MakeFiles(static_cast<int>(state.range(0)));
    PrepareLog(f);
    for (auto _ : state) {
        // DL99 begins 111 of the 10 000 generated calls: DL99AB, DL990AB to DL999AB and DL9900AB
        // to DL9999AB.
        benchmark::DoNotOptimize(varkona::SearchLog(f.dir / "Varkona.log", "DL99"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchLog)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
