// Import time of two hostile 4 MB ADIF files: a value whose declared length
// ends inside a long run of UTF-8 continuation bytes, and one record of empty
// fields "<A:0>". The reader keeps each in one pass, so both take about as
// long as reading 4 MB of ordinary records.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "logbook/LogExchange.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 4 << 20;

std::string Continuation() {
    std::string text =
        "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.070"
        "<NAME:2000>\xc3";
    text.append(kSize, '\x80');
    return text + "<EOR>\n";
}

std::string EmptyFields() {
    std::string text = "<CALL:4>W1AW<QSO_DATE:8>20240101<TIME_ON:4>1200<FREQ:6>14.070";
    while (text.size() < kSize) {
        text += "<A:0>";
    }
    return text + "<EOR>\n";
}

void ImportHostile(benchmark::State& state, std::string (*make)()) {
    const fs::path dir =
        fs::temp_directory_path() / ("varkona-bench-hostile-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    { std::ofstream(dir / "in.adi", std::ios::binary) << make(); }
    for (auto _ : state) {
        fs::remove(dir / "Varkona.log");
        const auto s = varkona::ImportAdif(dir / "Varkona.log", dir / "in.adi");
        benchmark::DoNotOptimize(s.added);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

BENCHMARK_CAPTURE(ImportHostile, ContinuationRun4MB, &Continuation)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ImportHostile, EmptyFields4MB, &EmptyFields)->Unit(benchmark::kMillisecond);

}  // namespace
