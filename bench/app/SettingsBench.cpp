// Start-up and shutdown cost of the settings: reading the whole main-frame
// table from a full file, and writing it back unchanged or all changed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/MainSettings.h"
#include "base/SettingsStore.h"

namespace varkona {
namespace {

class BenchFile {
public:
    BenchFile() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "varkona-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        path = dir / "Varkona.ini";
        SettingsStore store(path);
        MainSettings settings(store);  // a first run writes every key
    }
    ~BenchFile() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir, path;
};

// Read at start-up, written back at exit with nothing changed (no rewrite).
void BM_MainSettingsUnchanged(benchmark::State& state) {
    BenchFile file;
    for (auto _ : state) {
        SettingsStore store(file.path);
        MainSettings settings(store);
        benchmark::DoNotOptimize(settings.mode.Get());
    }
}
BENCHMARK(BM_MainSettingsUnchanged)->Unit(benchmark::kMicrosecond);

// Every setting changed: one rewrite of the file through a temporary file.
void BM_MainSettingsAllChanged(benchmark::State& state) {
    BenchFile file;
    int flip = 0;
    for (auto _ : state) {
        SettingsStore store(file.path);
        MainSettings settings(store);
        flip ^= 1;
        settings.posX = 100 + flip;
        settings.lastFq = 1000.0f + static_cast<float>(flip);
        settings.call = flip != 0 ? "N0CALL" : "DL0XYZ";
    }
}
BENCHMARK(BM_MainSettingsAllChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace varkona
