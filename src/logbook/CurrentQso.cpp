/*
 * Carries one radio contact from its first entry to the log. Captured words, bar edits and link
 * values land in the public fields; TouchQso marks them unsaved and starts the time on, and
 * RefreshQsoMirror copies them out for other programs. RecordToSave turns the fields into a log
 * record and SaveQso gives it to the host, which writes or queues it; a queued save that fails
 * comes back through TakeBackFailedSave. Two flags stay separate: qsoUnsaved marks changed data,
 * while contactSaved_ helps decide whether the next call entered begins a new contact.
 */
#include "logbook/CurrentQso.h"

#include "logbook/LogModeName.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "logbook/LogDate.h"
#include "logbook/LogFile.h"
#include "logbook/LogFileError.h"

namespace varkona {

namespace {

// std::to_chars ignores the locale, so the separator is a point everywhere. Decimals are clamped
// to 0 to 9: a setting of 12 gives 9.
std::string Fixed(double value, int decimals) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals));
    return std::string(buf, res.ptr);
}

// The locale's short date ("%x") of a day count.
std::string ShortDate(double days) {
    const CivilTime t = logdate::ToCivil(days);
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof buf, "%x", &tm);
    return std::string(buf, n);
}

void AppendWord(std::string& field, const std::string& text) {
    if (!field.empty()) {
        field += ' ';
    }
    field += text;
}

}  // namespace

QsoMirrorTexts MirrorForLoggedQso(const QsoRecord& record) {
    QsoMirrorTexts m;
    m.call = record.call;
    m.name = record.name;
    m.qth = record.qth;
    m.mode = record.mode;
    m.notes = record.notes;
    m.rstRcv = record.rstReceived;
    m.rstSnt = record.rstSent;
    m.date = ShortDate(record.start);
    m.time = logdate::Format(record.start, "%H:%M");
    m.mhz = Fixed(record.frequency / 1e6, 1);
    m.changed = "No";
    return m;
}

// Collects the digits and pads a one-digit group when the colon after it is met: "9:05" becomes
// "0905" and "12:5:30" becomes "120530". The last group has no colon after it, so "12:5" ends with
// three digits and is refused, as is "905".
std::optional<double> TimeOnFromText(const std::string& text, double now) {
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c == ':' && i > 0 && i + 1 < text.size() && text[i - 1] != ':') {
            // A separator between digit pairs.
            if (digits.size() % 2 != 0) {
                digits.insert(digits.size() - 1, 1, '0');
            }
        } else if (c != ' ') {
            return std::nullopt;
        }
    }
    if (digits.size() != 4 && digits.size() != 6) {
        return std::nullopt;
    }
    const int hour = std::stoi(digits.substr(0, 2));
    const int minute = std::stoi(digits.substr(2, 2));
    const int second = digits.size() == 6 ? std::stoi(digits.substr(4, 2)) : 0;
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    const CivilTime today = logdate::ToCivil(now);
    // At 00:10, "23:50" first lands 23 hours 40 minutes ahead and is moved back a day. A time up
    // to an hour ahead stays on today, so TimeOff and RecordToSave must guard against an end
    // before the start.
    double timeOn = logdate::FromCivil(today.year, today.month, today.day, hour, minute, second);
    if (timeOn > now + 1.0 / 24.0) {
        timeOn -= 1.0;
    }
    return timeOn;
}

std::vector<int> LogBarBandIndices(int fourband, int bandCount) {
    std::vector<int> chosen;
    if (fourband == 1) {
        chosen = {1, 4, 6, 8};
    } else if (fourband == 2) {
        chosen = {1, 4};
    } else {
        for (int i = 0; i < bandCount; ++i) {
            chosen.push_back(i);
        }
        return chosen;
    }
    std::erase_if(chosen, [bandCount](int i) { return i >= bandCount; });
    return chosen;
}

double QsoHost::Now() {
    return logdate::NowUtc();
}

CurrentQso::CurrentQso(QsoHost& host, std::filesystem::path logPath)
    : host_(host), logPath_(std::move(logPath)) {}

std::optional<std::string> CurrentQso::ModeName(ModemMode mode) {
    return LogModeName(mode);
}

// The time on starts only when it is 0, so later edits keep the first one; a caller that wants a
// new contact sets qsoTime to 0 beforehand. The mirror is refreshed last because it publishes both
// the mark and the time.
void CurrentQso::TouchQso() {
    qsoUnsaved = true;
    if (qsoTime == 0 && !call.empty()) {
        StartContact();
    }
    RefreshQsoMirror();
}

void CurrentQso::StartContact() {
    qsoTime = host_.Now();
    contactSaved_ = false;
}

void CurrentQso::SetTimeOn(double timeOn) {
    // 0 stands for no time on yet, so it cannot serve as the operator's own time.
    if (timeOn <= 0) {
        return;
    }
    qsoTime = timeOn;
    qsoUnsaved = true;
    RefreshQsoMirror();
}

double CurrentQso::TimeOff() const {
    return std::max(host_.Now(), qsoTime);
}

void CurrentQso::Restore(const RestoredQso& restored) {
    call = AsciiUpper(restored.call);
    name = restored.name;
    qth = restored.qth;
    rstReceived = restored.rstReceived;
    rstSent = restored.rstSent;
    notes = restored.notes;
    qsoTime = restored.timeOn;
    contactSaved_ = false;
    qsoUnsaved = true;
    UpdateBar();
}

void CurrentQso::RefreshQsoMirror() {
    mirror.call = call;
    mirror.name = name;
    mirror.qth = qth;
    mirror.rstRcv = rstReceived;
    mirror.rstSnt = rstSent;
    mirror.notes = notes;
    // No time on before the call is known.
    mirror.date = qsoTime > 0 ? ShortDate(qsoTime) : std::string();
    mirror.time = qsoTime > 0 ? logdate::Format(qsoTime, "%H:%M") : std::string();
    // A mode without a log name leaves the previous mode text in the mirror, whereas RecordToSave
    // writes "UNKN" for it.
    if (auto mode = ModeName(host_.CurrentMode())) {
        mirror.mode = *mode;
    }
    const double khz = host_.BandStartKilohertz();
    mirror.khz = Fixed(khz, 1);
    mirror.mhz = Fixed(khz / 1000.0, host_.LogPrecision());
    mirror.changed = qsoUnsaved ? "Yes" : "No";
    host_.NotifyQsoItems();
}

void CurrentQso::UpdateBar() {
    host_.ShowQsoInBar();
    RefreshQsoMirror();
}

void CurrentQso::SetQsoField(int index, const std::string& text) {
    switch (index) {
        case 0: {
            std::string captured = AsciiUpper(text);
            // AsciiUpper turns the " and " that AddedCall inserts into " AND ", which is how an
            // added call is told from a new one. Only a new one can reset the time and the other
            // fields.
            const bool another = captured.find("AND") == std::string::npos;
            // A newly captured call begins a new contact (its time on is now);
            // a call added to it ("and") does not.
            if (another && (captured != call || contactSaved_)) {
                qsoTime = 0;
            }
            call = std::move(captured);
            if (another) {
                // Name and QTH are emptied before the lookup; emptied afterwards, they would lose
                // what it found. For a non-empty call LookUpCall also runs TouchQso, so the time
                // on is already set when it returns.
                name.clear();
                qth.clear();
                LookUpCall();
                notes.clear();
                rstSent.clear();
                rstReceived.clear();
            }
            break;
        }
        case 1:
            name = text;
            break;
        case 2:
            rstReceived = text;
            break;
        case 3:
            AppendWord(qth, text);
            break;
        case 4:
            AppendWord(notes, text);
            break;
        case 5:
            rstSent = text;
            break;
        default:
            return;
    }
    UpdateBar();
    host_.FocusTransmitPane();
    TouchQso();
}

std::string CurrentQso::AddedCall(const std::string& word) const {
    return call.empty() ? word : call + " and " + word;
}

// After a save, the first changed letter resets the time, and TouchQso then starts a new one and
// clears contactSaved_; the letters that follow count as typing fixes and keep it. Going from "X1"
// to "X1Y" in an unsaved contact keeps its time.
void CurrentQso::SetFromBar(const std::string& newCall, const std::string& newName,
                            const std::string& newQth, const std::string& newRstReceived,
                            const std::string& newRstSent, const std::string& newNotes) {
    std::string upperCall = AsciiUpper(newCall);
    // The contact begins when its call is first entered; a typing fix keeps
    // that time, a call typed over a saved contact begins the next one, and an
    // emptied call leaves no time on.
    if (upperCall.empty()) {
        qsoTime = 0;
    } else if (upperCall != call && (call.empty() || contactSaved_)) {
        qsoTime = 0;
    }
    call = std::move(upperCall);
    // Needs the new call in place, because it starts the time on only for a non-empty call. It
    // publishes the mirror with the old name, QTH, reports and notes, so the refresh at the end is
    // required.
    TouchQso();
    name = newName;
    qth = newQth;
    rstReceived = newRstReceived;
    rstSent = newRstSent;
    notes = newNotes;
    RefreshQsoMirror();
}

void CurrentQso::SetFromLink(const std::optional<std::string>& newName,
                             const std::optional<std::string>& newQth) {
    if (newName) {
        name = *newName;
    }
    if (newQth) {
        qth = *newQth;
    }
    UpdateBar();
    TouchQso();
}

// Goes through all matching records and lets later non-empty values overwrite earlier ones, so
// name and QTH can come from different records: a last record with only a QTH keeps the name found
// before it.
void CurrentQso::LookUpCall() {
    if (call.empty()) {
        return;
    }
    LogFile log(logPath_);
    QsoRecord record(0.0);
    try {
        for (bool ok = log.Scan(call, record); ok; ok = log.Next(record)) {
            if (!record.name.empty()) {
                name = record.name;
            }
            if (!record.qth.empty()) {
                qth = record.qth;
            }
        }
    } catch (const LogFileError&) {
        // What was found before the read error stands.
    }
    TouchQso();
}

QsoHost::SaveOutcome QsoHost::SaveRecord(const std::filesystem::path& log, QsoRecord& record,
                                         std::string* error) {
    LogFile file(log);
    return file.Append(record, error) ? SaveOutcome::kSaved : SaveOutcome::kFailed;
}

QsoRecord CurrentQso::RecordToSave() const {
    std::string logCall = call;
    // The search starts at index 1, so a space in first place does not cut the call to nothing.
    // "X1Y AND X2Z" is logged as "X1Y".
    const std::size_t space = logCall.find(' ', 1);
    if (space != std::string::npos) {
        logCall.resize(space);
    }
    const double now = host_.Now();
    QsoRecord record(now);
    // Time on when the call was first entered (or as edited), time off now.
    record.start = qsoTime > 0 ? qsoTime : now;
    record.end = std::max(now, record.start);
    record.call = logCall;
    record.notes = notes;
    record.mode = ModeName(host_.CurrentMode()).value_or("UNKN");
    record.name = name;
    record.qth = qth;
    record.rstReceived = rstReceived;
    record.rstSent = rstSent;
    const double hz = host_.BandStartKilohertz() * 1000.0;
    // Converting a double outside the 32-bit range is undefined in C++, so such a value, or NaN,
    // is stored as 0.
    const std::int32_t frequency =
        hz >= 0.0 && hz < 2147483648.0 ? static_cast<std::int32_t>(hz) : 0;
    record.frequency = frequency;
    record.frequency2 = frequency;
    return record;
}

// Leaves qsoUnsaved to the caller. A queued save already sets contactSaved_, so the operator can
// go on to the next call while the write is pending; QsoSaved is not called for it here, because
// the host does that once the contact is written.
bool CurrentQso::SaveQso(std::string* error) {
    QsoRecord record = RecordToSave();
    switch (host_.SaveRecord(logPath_, record, error)) {
        case QsoHost::SaveOutcome::kSaved:
            contactSaved_ = true;
            host_.QsoSaved(record);
            return true;
        case QsoHost::SaveOutcome::kQueued:
            contactSaved_ = true;
            return true;
        case QsoHost::SaveOutcome::kFailed:
            break;
    }
    return false;
}

bool CurrentQso::TakeBackFailedSave(const QsoRecord& record) {
    // The bar still holds this contact when the call, cut at its space as in the record, and the
    // time on agree. Times are compared in whole seconds because day counts are floating-point
    // values.
    const bool same = !call.empty() && AsciiUpper(RecordToSave().call) == record.call &&
                      qsoTime > 0 &&
                      logdate::ToSeconds(qsoTime) == logdate::ToSeconds(record.start);
    // Only the flags are put back here, so edits made since the save was queued are kept.
    if (same) {
        contactSaved_ = false;
        qsoUnsaved = true;
        UpdateBar();
        return true;
    }
    if (CanClear()) {
        return false;
    }
    RestoredQso back;
    back.call = record.call;
    back.name = record.name;
    back.qth = record.qth;
    back.rstReceived = record.rstReceived;
    back.rstSent = record.rstSent;
    back.notes = record.notes;
    back.timeOn = record.start;
    Restore(back);
    return true;
}

void CurrentQso::ClearQso() {
    if (!CanClear()) {
        return;
    }
    call.clear();
    name.clear();
    qth.clear();
    rstSent.clear();
    rstReceived.clear();
    notes.clear();
    qsoTime = 0;
    contactSaved_ = false;
    qsoUnsaved = false;
    UpdateBar();
    host_.FocusTransmitPane();
}

bool CurrentQso::CanClear() const {
    return !call.empty() || !name.empty() || !qth.empty() || !rstSent.empty() ||
           !rstReceived.empty() || !notes.empty();
}

void CurrentQso::SaveAndReport(bool clearFlag) {
    qsoCommand = "Save";
    host_.NotifyQsoCommand();
    std::string error;
    if (!SaveQso(&error)) {
        host_.Warn("QSO data not saved.\n" + error);
        return;
    }
    if (clearFlag) {
        qsoUnsaved = false;
        RefreshQsoMirror();
    }
}

// Only the call is required. The confirm flag affects unsaved data alone: a contact already saved
// asks before it is logged again, whichever command was used.
void CurrentQso::Save(bool confirm) {
    if (call.empty()) {
        host_.Warn("Call field is empty.\nQSO data not saved.");
        return;
    }
    if (qsoUnsaved) {
        if (confirm && !host_.AskOkCancel("Save QSO with " + call + " ?", true)) {
            return;
        }
        SaveAndReport(true);
    } else if (host_.AskOkCancel("QSO data is already saved.\nSave anyway?", false)) {
        SaveAndReport(false);
    }
}

void CurrentQso::SaveCommand() {
    Save(false);
    host_.FocusMainWindow();
}

void CurrentQso::SaveWithConfirmation() {
    Save(true);
}

void CurrentQso::ClearCommand() {
    ClearQso();
}

void CurrentQso::ClearWithConfirmation() {
    if (CanClear() && host_.AskOkCancel("Clear QSO data?", false)) {
        ClearQso();
    }
}

}  // namespace varkona
