/*
 * Measures how fast ExpandMacro turns macro text into its result. A stub host answers each
 * question with a constant, so no dialog or clock enters the timing and every pass does the same
 * work. One benchmark runs through the default macro set, the other through a single long text,
 * and both build their input before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "macros/MacroExpander.h"
#include "macros/MacroSet.h"

namespace varkona {
namespace {

// Answers every question with a fixed value and performs nothing.
class QuietHost : public MacroHost {
public:
    std::string MyCall() const override { return "N0CALL"; }
    std::string MyName() const override { return "Ann"; }
    std::string MyQth() const override { return "Oslo"; }
    bool CwIdReady() const override { return true; }
    std::string Qso(QsoValue) const override { return "DL1XYZ"; }
    std::optional<std::string> AskRstToSend() override { return "599"; }
    void SetRstSent(const std::string&) override {}
    // The enum is qualified because this method has the same name and hides it inside the class.
    varkona::SoundState SoundState() const override { return varkona::SoundState::Receive; }
    std::optional<std::string> ImdText() const override { return std::nullopt; }
    bool Utc() const override { return true; }
    std::time_t Now() const override { return 1772694489; }
    std::vector<std::string> BandNames() const override { return {"80m", "40m", "20m"}; }
    void SelectBand(int) override {}
    std::optional<std::string> ChooseSendFile() override { return std::nullopt; }
    void Warn(const std::string&, const std::string&) override {}
    void SetLinkCommand(const std::string&) override {}
    void Perform(MacroAction) override {}
};

// Expanding every default macro once: the work behind one key press, times 24.
void BM_ExpandDefaultMacros(benchmark::State& state) {
    const MacroSet set = MacroSet::Defaults();
    QuietHost host;
    for (auto _ : state) {
        for (const bool ctrl : {false, true}) {
            for (int key = 1; key <= MacroSet::kKeys; ++key) {
                // Only the plain key is left out; Ctrl with key 7 is still expanded.
                if (key == 7 && !ctrl) {
                    continue;  // the file picker
                }
                benchmark::DoNotOptimize(ExpandMacro(set.Text(ctrl, key), host));
            }
        }
    }
}
BENCHMARK(BM_ExpandDefaultMacros);

// A long brag-file style text with many tags.
void BM_ExpandLongText(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // 60 bytes with six tags, so the whole text has 12 000 bytes and 1 200 tags.
        text += "<CALL> DE <MYCALL> name <MYNAME> qth <MYQTH> at <TIME><CRLF>";
    }
    QuietHost host;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExpandMacro(text, host));
    }
    // Counts the bytes of the unexpanded text, not those of the result.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ExpandLongText);

}  // namespace
}  // namespace varkona
