#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Appearance.h"
#include "rig/RigControl.h"
#include "rig/SerialDevices.h"

namespace varkona {

class SettingsStore;
class SoundEngine;
struct MainSettings;

// --- the operator's own data ---

// What is wrong with a call sign (already normalised).
enum class CallProblem {
    None,
    Empty,
    Length,     // fewer than 3 or more than 16 characters
    Character,  // anything but letters, digits and '/'
    NoDigit,    // every call sign has a digit
    NoLetter,   // ... and a letter
    Slash,      // a '/' at either end or two in a row
};
CallProblem CheckCall(std::string_view call);
// A sentence for the operator; empty for CallProblem::None.
std::string CallProblemText(CallProblem problem);

// Names and places go on the air as typed: one line, at most this long.
inline constexpr std::size_t kMaxPersonalText = 40;
// Empty when `text` (UTF-8) is fine for the name or QTH, else why not.
std::string PersonalTextProblem(std::string_view text);

// --- the first-start assistant ---

// The assistant is offered on a start without a call sign when it has
// neither been finished nor cancelled before ("FirstStartDone" in section
// "Misc"). A later start without a call asks for the personal data alone.
bool FirstStartWanted(SettingsStore& store, const MainSettings& settings);
// Notes at once, in the file, that the assistant was finished or cancelled.
// False when the file could not be written.
bool MarkFirstStartDone(SettingsStore& store);

// The assistant's answers: a step the operator skipped stays empty.
struct FirstStartAnswers {
    std::optional<std::string> call;
    std::optional<std::string> name;
    std::optional<std::string> qth;
    // The sound cards by their stable names (SoundDeviceEntry::name); an empty
    // name is the desktop's preferred device.
    std::optional<std::string> inputDevice;
    std::optional<std::string> outputDevice;
    // The serial device that keys the radio; an empty path: no port.
    std::optional<std::string> pttDevice;
};

// The personal data after the assistant: the answered fields replace the
// current ones (the call normalised) and a new call brings its CW
// identification with it, as typing it in the Personal data dialog does.
PersonalData PersonalDataAfter(const PersonalData& current, const FirstStartAnswers& answers);

// Puts the chosen sound cards into use and into the settings, found by name in
// the lists the device offers now. False (nothing changed) when a named card
// is not in the list or no card was answered.
bool ApplySoundAnswers(MainSettings& settings, SoundEngine& sound,
                       const FirstStartAnswers& answers);

// One entry of the push-to-talk step's port list.
struct PttPortChoice {
    std::string label;    // as the PTT interface dialog shows it: "/dev/ttyUSB0 (FTDI ...)"
    std::string path;     // what the answer stores: the stable by-id name where there is one
    bool present = true;  // false: chosen before, not plugged in now
};
// The push-to-talk step's ports, labelled as the PTT interface dialog labels
// them, and which of them is the device in use now (`current`, matched by
// its stable name or by the node it leads to); -1 when none is. A device in
// use that is not plugged in now is listed last, so the choice is not lost.
struct PttPortList {
    std::vector<PttPortChoice> ports;
    int selected = -1;
};
PttPortList PttPortChoices(const std::vector<SerialDeviceEntry>& devices,
                           const std::string& current);

// The push-to-talk choice: the COM slot that gets the device (the slot that
// already names it, else slot 1) and the port to select. RTS, DTR and CI-V
// stay as they are set. nullopt when the step was skipped.
struct PttPlan {
    int portIndex = 0;   // "Number": 0 none, 1..9 the COM slots
    std::string device;  // the slot's device path (empty with "None")
};
std::optional<PttPlan> PttPlanFor(const FirstStartAnswers& answers,
                                  const std::function<std::string(int slot)>& slotDevice);
// What the PTT interface dialog's OK would hand over for that plan: the port,
// with RTS, DTR, CI-V, its address and speed as the settings hold them.
PttDialogResult PttResultFor(const PttPlan& plan, const MainSettings& settings);

}  // namespace varkona
