#pragma once

#include "app/CommandId.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "macros/MacroHost.h"
#include "macros/MacroSet.h"

namespace varkona {

class CMainFrame;
class CMacroBar;

// The command identifier that runs F macro `key` (1..12), or Ctrl macro `key`.
CommandId FMacroCommand(int key);
CommandId CtrlMacroCommand(int key);
// The command identifier that edits F macro `key`, or Ctrl macro `key`.
CommandId EditFMacroCommand(int key);
CommandId EditCtrlMacroCommand(int key);

// The window's side of macro expansion: values from the settings, the log bar
// and the bands; tag actions as the window's commands; the macro set with its
// file commands.
class WindowMacroHost : public MacroHost {
public:
    explicit WindowMacroHost(CMainFrame& frame);

    MacroSet& Set() { return set_; }

    // Expands `text` (UTF-8) and puts the result into the transmit view at its
    // caret; the transmit view becomes the active pane with the focus.
    void RunMacro(const std::string& text);
    void RunMacro(bool ctrl, int key) { RunMacro(set_.Text(ctrl, key)); }
    // "&Load macros..." and "&Save macros...". Their file dialogs open in MacroFolder().
    void LoadMacros();
    void SaveMacros();
    // The data folder, where the program keeps its files.
    std::filesystem::path MacroFolder() const;
    // The "Edit user macro" dialog for one macro; OK stores it in the settings.
    void EditMacro(bool ctrl, int key);
    // The macro bar showing the labels (set once the window has built it).
    void SetBar(CMacroBar* bar) { bar_ = bar; }

    // Tests answer the file dialogs and the RST box here (title in, path out).
    std::function<std::optional<std::string>(const std::string& title)> chooseFile;
    std::function<std::optional<std::string>()> askRst;

    // MacroHost
    std::string MyCall() const override;
    std::string MyName() const override;
    std::string MyQth() const override;
    bool CwIdReady() const override;
    std::string Qso(QsoValue field) const override;
    std::optional<std::string> AskRstToSend() override;
    void SetRstSent(const std::string& rst) override;
    varkona::SoundState SoundState() const override;
    std::optional<std::string> ImdText() const override;
    bool Utc() const override;
    std::time_t Now() const override;
    std::vector<std::string> BandNames() const override;
    void SelectBand(int index) override;
    std::optional<std::string> ChooseSendFile() override;
    void Warn(const std::string& text, const std::string& caption) override;
    void SetLinkCommand(const std::string& command) override;
    void Perform(MacroAction action) override;

private:
    // A file dialog (or the test's answer): open, or save with ".mac" added.
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& filter,
                                          bool save);
    void PerformAction(MacroAction action);
    // Sets an on/off option through its toggle command.
    void SetOption(CommandId command, bool current, bool wanted);

    void Refresh();

    CMainFrame& frame_;
    MacroSet set_;
    CMacroBar* bar_ = nullptr;
};

}  // namespace varkona
