#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ModemMode.h"
#include "logbook/QsoRecord.h"

namespace varkona {

// What the contact being entered needs from the rest of the program. The main
// frame implements it; the defaults do nothing so tests override only what
// they look at.
class QsoHost {
public:
    virtual ~QsoHost() = default;

    // Current UTC time as a day count (LogDate.h).
    virtual double Now();
    // The modem's current mode.
    virtual ModemMode CurrentMode() const = 0;
    // Spectrum start of the current band in kHz.
    virtual double BandStartKilohertz() const = 0;
    // Decimals of the "Mhz" item (setting "LogPrecision", default 1).
    virtual int LogPrecision() const { return 1; }

    // The link server tells its clients that the QSO items, or the "Command"
    // item, changed.
    virtual void NotifyQsoItems() {}
    virtual void NotifyQsoCommand() {}
    // A contact has been written to the log: other programs are told of it.
    virtual void QsoSaved(const QsoRecord& record) { (void)record; }
    // Writes a finished contact to the log. The default appends it here and
    // now (waiting a few seconds for the log's lock while another program
    // holds it), as a command-line tool does; a window queues it instead
    // (QsoSaveQueue) so it never waits, answers kQueued, and calls QsoSaved or
    // reports the failure itself once the contact is written or has failed.
    enum class SaveOutcome { kSaved, kQueued, kFailed };
    virtual SaveOutcome SaveRecord(const std::filesystem::path& log, QsoRecord& record,
                                   std::string* error);
    // The log bar shows the current values.
    virtual void ShowQsoInBar() {}
    // The transmit window becomes the active pane with the focus.
    virtual void FocusTransmitPane() {}
    // The main window gets the focus and the transmit window becomes active.
    virtual void FocusMainWindow() {}
    // Message boxes with the application title: a warning with OK, and a
    // question (question icon when question is set, else a warning icon) with
    // OK and Cancel that returns true for OK.
    virtual void Warn(const std::string& text) { (void)text; }
    virtual bool AskOkCancel(const std::string& text, bool question) {
        (void)text;
        (void)question;
        return false;
    }
};

// The texts other programs read through the link server.
struct QsoMirrorTexts {
    std::string call;
    std::string name;
    std::string qth;
    std::string rstRcv;
    std::string rstSnt;
    std::string notes;
    std::string date;  // QSO time, the locale's short date
    std::string time;  // QSO time, "%H:%M"
    std::string mode;
    std::string khz;      // topic "CAT": band start in kHz, one decimal
    std::string mhz;      // band start in MHz, LogPrecision decimals
    std::string changed;  // "Yes" or "No"
};

// The items published while a logged contact is being edited: its texts, its
// start as date and "%H:%M", its frequency in MHz with one decimal, "Changed"
// "No". The kHz item is left empty (unchanged).
QsoMirrorTexts MirrorForLoggedQso(const QsoRecord& record);

// The time on the operator typed ("HH:MM", "HHMM" or "HH:MM:SS", UTC) as a day
// count: on the day of `now`, or the day before when that time is still more
// than an hour ahead (a contact begun before midnight). Nothing when the text
// is no time of day.
std::optional<double> TimeOnFromText(const std::string& text, double now);

// Indices into the band table of the bands the log bar's list offers: all of
// them for the setting "Fourband" 0, bands 1, 4, 6 and 8 for 1, 1 and 4 for 2.
std::vector<int> LogBarBandIndices(int fourband, int bandCount);

// An unsaved contact kept across a crash, restored into the bar at the next start.
struct RestoredQso {
    std::string call;
    std::string name;
    std::string qth;
    std::string rstReceived;
    std::string rstSent;
    std::string notes;
    double timeOn = 0;  // day count (LogDate.h); 0: none yet
};

// The contact being entered in the log bar, its save and clear flows and the
// copy other programs read.
class CurrentQso {
public:
    CurrentQso(QsoHost& host, std::filesystem::path logPath);

    // Mode name written to the log and the mirror: "BPSK", "QPSK", "FSK31",
    // "BPSK63"; nothing for other modes.
    static std::optional<std::string> ModeName(ModemMode mode);

    // Something changed: unsaved, the time on set to now if the contact has a
    // call but no time on yet, mirror refreshed.
    void TouchQso();
    // The operator's own time on (a day count), which the contact keeps.
    void SetTimeOn(double timeOn);
    // What a save would log as time off: now, never before the time on.
    double TimeOff() const;
    // Puts a contact kept across a crash back into the bar, unsaved.
    void Restore(const RestoredQso& restored);
    void RefreshQsoMirror();
    // Shows the values in the bar, then refreshes the mirror.
    void UpdateBar();

    // A word captured from the receive view: 0 call, 1 name, 2 RST received,
    // 3 QTH (appended), 4 notes (appended), 5 RST sent.
    void SetQsoField(int index, const std::string& text);
    // The call text for "Add call": the word alone, or call + " and " + word.
    std::string AddedCall(const std::string& word) const;
    // Every change of the bar's six edit fields.
    void SetFromBar(const std::string& newCall, const std::string& newName,
                    const std::string& newQth, const std::string& newRstReceived,
                    const std::string& newRstSent, const std::string& newNotes);
    // Name and QTH from a program link (either may be absent).
    void SetFromLink(const std::optional<std::string>& newName,
                     const std::optional<std::string>& newQth);

    // Name and QTH from the last log record whose line contains the call.
    void LookUpCall();
    // The contact as a log record: the call up to its first space, the time
    // on as start, now as end, the mode's log name and the band's frequency.
    QsoRecord RecordToSave() const;
    // Saves the contact through the host (QsoHost::SaveRecord); false (with
    // the reason in *error) when the log cannot be written. A save the host
    // queued counts as done.
    bool SaveQso(std::string* error = nullptr);
    // A save the host had queued failed: the contact is put back into the bar
    // as unsaved when the bar still holds it or is empty. False when the bar
    // holds another contact (the caller must keep this one some other way).
    bool TakeBackFailedSave(const QsoRecord& record);
    void ClearQso();

    // Commands. SaveCommand is the menu item, the SAVE button and the
    // "<SAVEQSO>" tag; SaveWithConfirmation is Alt+A. ClearCommand is the menu
    // item and the CLEAR button; ClearWithConfirmation is Alt+L.
    void SaveCommand();
    void SaveWithConfirmation();
    void ClearCommand();
    void ClearWithConfirmation();

    // Enabling of the save and clear menu items and buttons.
    bool CanSave() const { return !call.empty(); }
    bool CanClear() const;
    // True while the bar holds something (any of the six fields) that has
    // changed since the last save or clear. A band or mode change alone, with
    // every field empty, leaves nothing to save: `qsoUnsaved` is set, this is
    // not (and neither save nor clear could take the mark away).
    bool HasUnsavedData() const { return qsoUnsaved && CanClear(); }
    // The log bar's mark: "*" while HasUnsavedData, else " ".
    std::string UnsavedMark() const { return HasUnsavedData() ? "*" : " "; }

    std::string call;
    std::string name;
    std::string qth;
    std::string notes;
    std::string rstSent;
    std::string rstReceived;
    // Time on: when the call was first entered or captured (or as the operator
    // set it); 0 while there is no call. The save logs time off as now.
    double qsoTime = 0;
    bool qsoUnsaved = false;
    std::string qsoCommand;
    QsoMirrorTexts mirror;

private:
    void Save(bool confirm);
    void SaveAndReport(bool clearFlag);
    void StartContact();

    QsoHost& host_;
    std::filesystem::path logPath_;
    // The contact has been logged since its time on was set: a new call typed
    // over it begins the next contact.
    bool contactSaved_ = false;
};

}  // namespace varkona
