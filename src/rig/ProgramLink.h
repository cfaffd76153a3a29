#pragma once

#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logbook/CurrentQso.h"

#include "rig/LinkRegistry.h"

namespace varkona {

// What the QSO items mirror, gathered by the main frame.
struct QsoMirror {
    std::optional<std::time_t> qsoTime;  // UTC; none: "Date" and "Time" stay empty
    float bandStartKhz = 0.0f;           // the current band's spectrum start
    int logPrecision = 3;                // decimals of "Mhz"
    ModemMode mode = ModemMode::Bpsk31;
    std::string call, name, qth, rstSnt, rstRcv, notes;
    bool unsaved = false;  // "Changed"
};

// The program's published items and the moments they are refreshed: the
// link server's content as the main frame sees it. Topics "Info", "QSO" and
// "CAT" with their twenty items are made at construction; every published
// text starts empty until the first refresh.
class ProgramLink {
public:
    static constexpr const char* kProgramName = "Varkona";
    static constexpr const char* kVersion = "1.7";

    explicit ProgramLink(LinkRegistry& registry);

    LinkRegistry& Registry() { return registry_; }

    // The operator's call, name and QTH ("Info" items); published by the
    // next Refresh(kLinkGroupStation) (after the personal-data dialog).
    void SetStation(const std::string& call, const std::string& name, const std::string& qth);

    // Recomputes the QSO items and "CAT"/"Khz" and refreshes them.
    void RefreshQsoMirror(const QsoMirror& qso);

    // Push-to-talk changed: "CAT"/"Ptt" becomes "0" or "1" and is refreshed.
    // "On" means the window itself is transmitting or tuning.
    void SetPtt(bool on);

    // Keying safety. A client's poke of "CAT"/"Ptt" "1" is refused unless the
    // operator let other programs transmit (off until set) and the window is
    // transmitting or tuning right then; "0" is always taken (unkeying is
    // safe). A poke of "CAT"/"Khz" is refused unless it is a plain number on
    // one of the operator's bands (KhzWithinBands). The items the program
    // computes ("Info"/"Program", "Info"/"Version", "QSO"/"Changed",
    // "QSO"/"Command") are read only.
    void SetLinkMayTransmit(bool allowed) { linkMayTransmit_ = allowed; }
    bool LinkMayTransmit() const { return linkMayTransmit_; }
    // The dial frequencies of the operator's bands (kHz).
    void SetBandStarts(std::vector<float> khz) { bandStarts_ = std::move(khz); }
    // For a timer: a published "CAT"/"Ptt" "1" with no transmit in progress
    // is put back to "0" (and advised). True when it had to.
    bool PttWatchdog();

    // An edited logged contact's items (the log browser): published as they are.
    void PublishLoggedQso(const QsoMirrorTexts& qso);

    // Contacts another Varkona program saved (varkona-cli log add): a client
    // pokes "QSO"/"Logged" with the contact's line as the log holds it, and
    // the link announces it as the window's own save does: the contact's QSO
    // items, then "Command" "Save". Only a line that is among the last lines
    // of this log (`log`; none: every such poke is refused) and has not been
    // announced before is taken, so nobody can make followers log a contact
    // that is not in the log, or log one twice.
    void SetLogPath(std::filesystem::path log) { logPath_ = std::move(log); }

    // "QSO"/"Command": "Save" before a QSO is saved, or a macro's text. Sent
    // every time, even when it repeats.
    void SendCommand(const std::string& text);

    // Refreshes the groups in mask (kLinkGroupAll at the end of start-up).
    void Refresh(unsigned mask) { registry_.Refresh(mask); }

    // Runs after a client poked "QSO"/"Name" or "QSO"/"Qth", with the name
    // and QTH now mirrored: the frame puts both into the current QSO and the
    // log bar and touches the QSO (which calls RefreshQsoMirror).
    void SetNameQthPoked(std::function<void(const std::string& name, const std::string& qth)> fn);

    // "Mode" texts: "BPSK", "QPSK", "FSK31", "BPSK63"; nullopt for modes
    // that leave the item as it was.
    static std::optional<std::string> ModeText(ModemMode mode);
    // "%.*f" and "%.1f", whatever the locale.
    static std::string FixedText(double value, int decimals);

private:
    std::string PttRefusal(const std::string& value) const;
    std::string KhzRefusal(const std::string& value) const;
    std::string LoggedRefusal(const std::string& line) const;
    void AnnounceLogged(const std::string& line);

    LinkRegistry& registry_;
    std::function<void(const std::string&, const std::string&)> nameQthPoked_;
    bool transmitting_ = false;
    bool linkMayTransmit_ = false;
    std::vector<float> bandStarts_;
    std::filesystem::path logPath_;
    std::deque<std::string> announced_;  // the last lines announced
};

}  // namespace varkona
