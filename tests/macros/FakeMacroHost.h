/*
 * Answers macro expansion from plain public fields and keeps a record of what it asks for. A test
 * sets the fields, passes the object to the code under test, then reads the records back. Actions,
 * warnings, the chosen band and the link command are stored instead of carried out. The records
 * last as long as the object, so a test that needs empty ones builds a new host.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "macros/MacroHost.h"

namespace varkona::test {

// A host that records what expansion asks for and does.
class FakeMacroHost : public MacroHost {
public:
    std::string myCall = "N0CALL";
    std::string myName = "Ann";
    std::string myQth = "Oslo";
    bool cwIdReady = false;
    std::map<QsoValue, std::string> qso;
    std::optional<std::string> rstAnswer = "579";
    int rstAsked = 0;
    // The type is written with its namespace because the method SoundState() hides the bare name
    // inside this class.
    varkona::SoundState soundState = varkona::SoundState::Receive;
    std::optional<std::string> imd;
    bool utc = true;
    std::time_t now = 0;
    std::vector<std::string> bands = {"160m", "80m", "40m", "30m", "20m", "17m",
                                      "15m",  "12m", "10m", "6m",  "2m"};
    // Stays -1 until SelectBand() runs, then holds an index into bands: "20m" gives 4.
    int band = -1;
    std::optional<std::string> sendFile;
    std::vector<std::string> warnings;
    std::string linkCommand;
    std::vector<MacroAction> actions;
    // Runs when an action is performed (e.g. to change the sound state).
    std::function<void(MacroAction)> onAction;

    std::string MyCall() const override { return myCall; }
    std::string MyName() const override { return myName; }
    std::string MyQth() const override { return myQth; }
    bool CwIdReady() const override { return cwIdReady; }
    std::string Qso(QsoValue field) const override {
        // The method is const, so operator[] cannot be used; a field that was not set reads as
        // empty.
        const auto it = qso.find(field);
        return it == qso.end() ? std::string() : it->second;
    }
    std::optional<std::string> AskRstToSend() override {
        ++rstAsked;
        return rstAnswer;
    }
    // Stored in qso, so a later Qso(QsoValue::RstSent) returns the new report.
    void SetRstSent(const std::string& rst) override { qso[QsoValue::RstSent] = rst; }
    varkona::SoundState SoundState() const override { return soundState; }
    std::optional<std::string> ImdText() const override { return imd; }
    bool Utc() const override { return utc; }
    std::time_t Now() const override { return now; }
    std::string LocalTime(std::time_t) const override { return "local-time"; }
    std::string LocalDate(std::time_t) const override { return "local-date"; }
    std::vector<std::string> BandNames() const override { return bands; }
    void SelectBand(int index) override { band = index; }
    std::optional<std::string> ChooseSendFile() override { return sendFile; }
    void Warn(const std::string& text, const std::string& caption) override {
        warnings.push_back(caption + ": " + text);
    }
    void SetLinkCommand(const std::string& command) override { linkCommand = command; }
    void Perform(MacroAction action) override {
        // Recorded before the callback runs, so onAction already finds this action in the list.
        actions.push_back(action);
        if (onAction) {
            onAction(action);
        }
    }
};

}  // namespace varkona::test
