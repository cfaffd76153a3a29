#pragma once

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logbook/Adif.h"
#include "logbook/CurrentQso.h"
#include "logbook/QsoSaveQueue.h"
#include "logbook/UnsavedQsoFile.h"

class QAction;
class QDialog;
class QMainWindow;
class QToolBar;

namespace varkona {

class CLogBar;
class CLogBrowser;

// What the main window supplies to the logbook's windows. Unset hooks do
// nothing (or give 0, BPSK31 and one decimal).
// A file dialog's question: filter in Qt's form ("Name (*.ext);;All files (*)").
struct LogFileChoice {
    std::string title;
    std::string filter;
    std::string initial;        // initial file name or path
    std::string defaultSuffix;  // added when the operator types a name without one
    bool save = false;          // a Save dialog; otherwise an Open dialog for existing files
    std::string chosenFilter;   // set on return: the filter the operator picked
};

// The answer to "save the contact before quitting?".
enum class UnsavedAnswer { Save, Discard, Cancel };

struct LogbookHooks {
    std::function<ModemMode()> mode;
    std::function<double()> bandStartKilohertz;
    std::function<int()> logPrecision;
    // The link server tells its clients the QSO items or the "Command" item
    // changed; the mirror to publish is CurrentQso::mirror.
    std::function<void()> notifyQsoItems;
    std::function<void()> notifyQsoCommand;
    // A logged contact is about to be edited: publish its items.
    std::function<void(const QsoMirrorTexts& mirror)> publishLoggedQso;
    // The transmit window becomes the active pane with the focus.
    std::function<void()> focusTransmitPane;
    // The receive pane of the transmitting channel becomes active.
    std::function<void()> focusReceivePane;
    // The main window's Tab command.
    std::function<void()> tabCommand;
    // The band at this position of the log bar's list becomes current.
    std::function<void(int position)> chooseBand;
    // Message boxes; default: Qt message boxes titled "Varkona".
    std::function<void(const std::string& text)> warn;
    std::function<bool(const std::string& text, bool question)> askOkCancel;
    // A contact has been written to the log (other programs are told).
    std::function<void(const QsoRecord& record)> qsoSaved;
    // Save, Discard or Cancel for an unsaved contact at exit; default: a Qt
    // message box with those three buttons.
    std::function<UnsavedAnswer(const std::string& text)> askSaveDiscard;
    // The operator's call and locator, written to ADIF exports as
    // STATION_CALLSIGN/OPERATOR and MY_GRIDSQUARE (left out when empty).
    std::function<std::string()> stationCall;
    std::function<std::string()> stationLocator;
    // Results and errors of the ADIF and merge commands; default: Qt message boxes.
    std::function<void(const std::string& text)> inform;
    // The search result window's size as last closed (kept in the settings);
    // nothing: its own default.
    std::function<std::optional<std::pair<int, int>>()> browserSize;
    std::function<void(int width, int height)> keepBrowserSize;
    // Runs a modal dialog (the file dialogs); true when accepted. Default: exec().
    std::function<bool(QDialog& dialog)> runDialog;
    // File dialogs; default: Qt's file dialog. Empty: cancelled.
    std::function<std::optional<std::string>(LogFileChoice& choice)> chooseFile;
    // The version ADIF exports name as PROGRAMVERSION.
    std::string programVersion = AdifExportOptions{}.programVersion;
};

// The logbook's part of the main window: the contact being entered, the log
// bar docked at the top, the search result window and the commands that act
// on them ("Save QSO data", "Clear QSO data", "Search in logfile...", the
// "Log Bar" toggle and the Alt+A, Alt+L and Alt+S keys). The main window adds
// the actions to its menus.
class LogbookWindows : public QObject, private QsoHost {
    Q_OBJECT
public:
    LogbookWindows(QMainWindow& frame, std::filesystem::path log, LogbookHooks hooks);
    ~LogbookWindows() override;

    CurrentQso& Qso() { return *qso_; }
    CLogBar* Bar() const { return bar_; }
    QToolBar* BarDock() const { return dock_; }

    // Menu items: "S&ave QSO data", "C&lear QSO data", "&Search in logfile..."
    // (File) and "&Log Bar" (View, checkable).
    QAction* SaveAction() const { return save_; }
    QAction* ClearAction() const { return clear_; }
    QAction* SearchAction() const { return search_; }
    QAction* LogBarAction() const { return toggle_; }
    // File menu: "&Import ADIF...", "Export ADIF..." and "&Merge...".
    QAction* ImportAdifAction() const { return importAdif_; }
    QAction* ExportAdifAction() const { return exportAdif_; }
    QAction* MergeAction() const { return merge_; }

    // The band list's entries and selected position (after a band change).
    void SetBands(const std::vector<std::string>& names, int position);
    // Opens the search ("Search in logfile..." and the receive window's
    // "Search in log..."); `initial` defaults to the call.
    void Search();
    void Search(const std::string& initial);
    // The last result window, while open.
    CLogBrowser* SearchWindow() const;
    // The enabling of the actions and the bar's buttons.
    void RefreshState();

    // Before the window closes: with an unsaved contact in the bar, asks
    // Save / Discard / Cancel and carries it out. False: the window stays open
    // (Cancel, or the save failed). Saves still waiting for the log are given
    // a few seconds (the window goes on meanwhile); those the log still does
    // not take are kept for the next start, and the operator is told.
    bool ConfirmClose();
    // Saves still waiting for the log (another program holds it); the SAVE
    // button reads "saving..." meanwhile.
    std::size_t PendingSaves() const { return saves_->Pending(); }
    // Where saves waiting for the log are kept until they are written.
    std::filesystem::path PendingPath() const { return saves_->PendingPath(); }
    // Where the unsaved contact is kept while the program runs; a contact
    // found there at start-up (after a crash or kill) is back in the bar.
    std::filesystem::path UnsavedPath() const { return unsaved_.Path(); }

    // The exchange commands behind the three File menu items. Each runs on a
    // worker thread under a progress dialog with Cancel; the window goes on
    // meanwhile, and the call returns when the job is done.
    void ImportAdifCommand();
    void ExportAdifCommand();
    void MergeCommand();

private:
    std::optional<std::string> ChooseFile(LogFileChoice& choice);
    std::optional<std::string> ChooseFile(LogFileChoice&& choice) { return ChooseFile(choice); }
    void Inform(const std::string& text);

    // QsoHost
    ModemMode CurrentMode() const override;
    double BandStartKilohertz() const override;
    int LogPrecision() const override;
    void NotifyQsoItems() override;
    void NotifyQsoCommand() override;
    void QsoSaved(const QsoRecord& record) override;
    void ShowQsoInBar() override;
    void FocusTransmitPane() override;
    void FocusMainWindow() override;
    void Warn(const std::string& text) override;
    bool AskOkCancel(const std::string& text, bool question) override;
    SaveOutcome SaveRecord(const std::filesystem::path& log, QsoRecord& record,
                           std::string* error) override;
    // Keeps the unsaved contact's file in step with the bar.
    void KeepUnsaved();
    // Takes the outcomes of queued saves: other programs are told of a written
    // contact; a failure is said, and the contact goes back into the bar or
    // is kept for the next start.
    void CollectSaves();
    // Gives waiting saves up to kCloseWaitMs, the event loop running.
    void FinishSaves();

    QMainWindow& frame_;
    std::filesystem::path log_;
    LogbookHooks hooks_;
    std::unique_ptr<CurrentQso> qso_;
    UnsavedQsoFile unsaved_;
    bool unsavedWarned_ = false;
    // Contacts are written on its worker while another program holds the
    // log's lock, so the window never waits for it.
    std::unique_ptr<QsoSaveQueue> saves_;
    QToolBar* dock_ = nullptr;
    CLogBar* bar_ = nullptr;
    QAction* save_ = nullptr;
    QAction* clear_ = nullptr;
    QAction* search_ = nullptr;
    QAction* toggle_ = nullptr;
    QAction* importAdif_ = nullptr;
    QAction* exportAdif_ = nullptr;
    QAction* merge_ = nullptr;
    QPointer<CLogBrowser> browser_;
    bool jobRunning_ = false;
};

}  // namespace varkona
