#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

#include "BusyBand.h"
#include "app/StationFrequency.h"
#include "app/StationReports.h"
#include "banddecoder/BandDecoder.h"
#include "base/SettingsStore.h"

namespace varkona {
namespace {

using Clock = std::chrono::steady_clock;

// Passes everything to the reports and keeps the time spent there.
class TimedReports : public BandDecoderListener {
public:
    explicit TimedReports(StationReports& reports) : reports_(reports) {}
    void SignalText(const BandSignalInfo& info, std::string_view text) override {
        const auto t0 = Clock::now();
        reports_.SignalText(info, text);
        spent += Clock::now() - t0;
    }
    void SignalGone(const BandSignalInfo& info) override {
        const auto t0 = Clock::now();
        reports_.SignalGone(info);
        spent += Clock::now() - t0;
    }
    void StationHeard(const HeardStation& station, bool isNew) override {
        const auto t0 = Clock::now();
        reports_.StationHeard(station, isNew);
        spent += Clock::now() - t0;
    }
    void Step() {
        const auto t0 = Clock::now();
        reports_.Step(false);
        spent += Clock::now() - t0;
    }
    Clock::duration spent{};

private:
    StationReports& reports_;
};

// The band decoder on a minute of a busy band with spotting and publishing
// on: "report_percent" is the share of the whole run spent reporting
// (building the spots and the JSON lines, queueing them for the broker; the
// broker here is a closed loopback port, so its queue fills and drops as a
// dead broker's would).
void BM_BandDecoderWithReports(benchmark::State& state) {
    const double seconds = 60.0;
    const auto audio = bench::BusyBand(static_cast<int>(state.range(0)), seconds, 1);
    SettingsStore store{std::filesystem::path()};
    ReportSettings settings(store);
    settings.spotOn = true;
    settings.spotDestination = "127.0.0.1:9";
    settings.locator = "JO62qm";
    settings.mqttOn = true;
    settings.mqttUrl = "mqtt://127.0.0.1:1/bench";
    StationFrequency station;
    station.SetFixedDial(14070000.0);
    double reportSeconds = 0.0;
    double totalSeconds = 0.0;
    for (auto _ : state) {
        StationReports reports(settings, station);
        reports.Apply("VK0TST");
        TimedReports timed(reports);
        const auto t0 = Clock::now();
        BandDecoder decoder(BandDecoderSettings{}, &timed);
        for (std::size_t at = 0; at < audio.size(); at += 512) {
            decoder.Process(
                std::span(audio).subspan(at, std::min<std::size_t>(512, audio.size() - at)));
            if (at % (512 * 20) == 0) {
                timed.Step();
            }
        }
        decoder.Finish();
        totalSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        reportSeconds += std::chrono::duration<double>(timed.spent).count();
    }
    state.counters["report_percent"] = 100.0 * reportSeconds / totalSeconds;
}
BENCHMARK(BM_BandDecoderWithReports)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace varkona
