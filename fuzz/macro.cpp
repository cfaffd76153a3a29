// Macro texts, macro files and expansion. The input is a macro text followed
// by NUL-separated values for the contact and station fields. Invariant: no
// action runs, no band is chosen, no file is asked for and no link command
// is set unless the macro's own text names the tag; values are only data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzSupport.h"
#include "macros/MacroExpander.h"
#include "macros/MacroSet.h"

namespace {

using namespace varkona;

// Stands in for the program during expansion: it answers questions from the fuzzed values and
// records requests in the flags and the action list. The entry point compares those records with
// the macro text afterwards.
class Host : public MacroHost {
public:
    // Slots 0 to 2 are call, name and place, 3 decides whether the CW id is ready, 4 onward are
    // the contact fields, and 9 answers both AskRstToSend and ImdText.
    std::string values[10];
    std::vector<MacroAction> actions;
    bool bandChosen = false;
    bool fileAsked = false;
    bool linkCommand = false;
    bool rstAsked = false;

    std::string MyCall() const override { return values[0]; }
    std::string MyName() const override { return values[1]; }
    std::string MyQth() const override { return values[2]; }
    bool CwIdReady() const override { return !values[3].empty(); }
    std::string Qso(QsoValue field) const override {
        // Ten slots leave room for field numbers 0 to 5; field 5 would share slot 9 with the RST
        // answer.
        return values[4 + static_cast<int>(field)];
    }
    std::optional<std::string> AskRstToSend() override {
        rstAsked = true;
        return values[9];
    }
    // Slot 8 is what Qso returns for field 4, so a report set during expansion is seen by later
    // reads of that field.
    void SetRstSent(const std::string& rst) override { values[4 + 4] = rst; }
    varkona::SoundState SoundState() const override { return varkona::SoundState::Receive; }
    std::optional<std::string> ImdText() const override { return values[9]; }
    bool Utc() const override { return true; }
    // A fixed time, together with fixed UTC, keeps the clock out of the result, so an input
    // expands the same way on each run.
    std::time_t Now() const override { return 0; }
    // The second name comes from the input, so a band name can hold tag text or be empty.
    std::vector<std::string> BandNames() const override { return {"20m", values[0]}; }
    void SelectBand(int) override { bandChosen = true; }
    std::optional<std::string> ChooseSendFile() override {
        // Only the asking is recorded; the empty result means that no file was chosen.
        fileAsked = true;
        return std::nullopt;
    }
    void Warn(const std::string&, const std::string&) override {}
    void SetLinkCommand(const std::string&) override { linkCommand = true; }
    void Perform(MacroAction action) override { actions.push_back(action); }
};

// The tags that may perform each action.
const std::map<MacroAction, std::vector<std::string>>& ActionTags() {
    using A = MacroAction;
    // Each action the expander can perform needs an entry: the lookup uses at(), which throws on a
    // missing key and would end the run. An action with several tags is allowed if any one of them
    // is present.
    static const std::map<MacroAction, std::vector<std::string>> tags = {
        {A::ClearWindow, {"<CLEARWINDOW>"}},
        {A::ClearA, {"<CLEARA>"}},
        {A::ClearB, {"<CLEARB>"}},
        {A::ClearTx, {"<CLEARTX>"}},
        {A::Receive, {"<TXTOGGLE>"}},
        {A::Transmit, {"<TXTOGGLE>", "<TX>"}},
        {A::StartScan, {"<STARTSCAN>"}},
        {A::StopScan, {"<STOPSCAN>"}},
        {A::SeekLeft, {"<SEEKLEFT>"}},
        {A::SeekRight, {"<SEEKRIGHT>"}},
        {A::Tune, {"<TUNE>"}},
        {A::Bpsk31, {"<BPSK>"}},
        {A::Bpsk63, {"<BPSK63>"}},
        {A::Qpsk31, {"<QPSK>"}},
        {A::Fsk31, {"<FSK31>"}},
        {A::Fsk63, {"<FSK63>"}},
        {A::Bookmark, {"<BOOKMARK>"}},
        {A::PhaseScope, {"<PHASE>"}},
        {A::SwapTransmit, {"<SWAP>"}},
        {A::SwapCursors, {"<SWAPCURSORS>"}},
        {A::Dual, {"<DUAL>"}},
        {A::SaveQso, {"<SAVEQSO>"}},
        {A::LogBar, {"<LOGBAR>"}},
        {A::LockTxToggle, {"<LOCKTXTOGGLE>"}},
        {A::LockTx, {"<LOCKTX>"}},
        {A::UnlockTx, {"<UNLOCKTX>"}},
        {A::Squelch, {"<SQUELCH>"}},
        {A::SquelchOn, {"<SQUELCHON>"}},
        {A::SquelchOff, {"<SQUELCHOFF>"}},
        {A::Afc, {"<AFC>"}},
        {A::AfcOn, {"<AFCON>"}},
        {A::AfcOff, {"<AFCOFF>"}},
        {A::Snap, {"<SNAP>"}},
        {A::SnapOn, {"<SNAPON>"}},
        {A::SnapOff, {"<SNAPOFF>"}},
        {A::Volume, {"<VOLUME>"}},
        {A::BandDialog, {"<BAND>"}},
    };
    return tags;
}

bool Names(const std::string& text, const std::string& tag) {
    // A case-sensitive substring search. The closing bracket is part of the tag, so "<TX>" is not
    // found inside "<TXTOGGLE>".
    return text.find(tag) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    // One macro and ten values. Input "A", NUL, "B" gives macro "A" and values[0] "B", with the
    // rest empty; whatever follows an eleventh NUL is dropped.
    std::string parts[11];
    fuzz::Split(in, parts);
    // The macro's own "<FILE:path>" would read the disk; it is covered by the
    // tests. Values may hold it freely: they must never be read.
    std::string macro = ReplaceAll(parts[0], "<FILE:", "<FILE;");
    Host host;
    for (int i = 0; i < 10; ++i) {
        host.values[i] = parts[i + 1];
    }
    ExpandMacro(macro, host);
    // The search runs over the macro text alone, not the values. A tag that sits only in a value
    // therefore fails the check if its action ran.
    for (const MacroAction a : host.actions) {
        bool named = false;
        for (const auto& tag : ActionTags().at(a)) {
            named = named || Names(macro, tag);
        }
        fuzz::Check(named, "an action runs only when the macro's own text names it");
    }
    // The colon separates choosing a band by name from "<BAND>", which performs the BandDialog
    // action.
    fuzz::Check(!host.bandChosen || Names(macro, "<BAND:"), "a band only from the macro");
    // "<FILE>" has no colon, so the replacement above leaves it alone and it can still be found
    // here.
    fuzz::Check(!host.fileAsked || Names(macro, "<FILE>"), "a file only from the macro");
    fuzz::Check(!host.linkCommand || Names(macro, "<QSOCMDDDE:"), "link command only from the macro");
    fuzz::Check(!host.rstAsked || Names(macro, "<RST>"), "RST asked only from the macro");

    // Macro files and the settings form of the macros.
    const int fd = fuzz::MemoryFile(data, size);
    // The whole input is now read again as a macro file, NUL bytes included. The loader takes a
    // path, so the in-memory file is named through its descriptor, which must stay open until
    // loading is done.
    MacroSet set;
    LoadMacroFile("/proc/self/fd/" + std::to_string(fd), set);
    ::close(fd);
    for (int key = 1; key <= 12; ++key) {
        // Even keys pass true and odd keys false, so both values of the flag are used across the
        // twelve keys. The results here and on the next line are dropped; the calls only have to
        // survive the input.
        MacroMenuText(key % 2 == 0, key, set.Label(key % 2 == 0, key));
        DecodeControlTags(EncodeControlTags(set.Text(false, key)));
    }
    ReadMacroSet([&](const std::string& key, const std::string& fallback) {
        // Keys whose length divides by three get input text, the others their fallback. A key of
        // 12 characters gets parts[1], one of 9 gets parts[9], and one of 10 gets the fallback.
        return key.size() % 3 == 0 ? parts[key.size() % 11] : fallback;
    });
    return 0;
}
