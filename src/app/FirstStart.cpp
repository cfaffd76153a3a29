/*
 * Checks what the operator types in the first-start assistant and turns the answers into personal
 * data, sound cards and a push-to-talk port. An answer that is absent means a skipped step and
 * leaves things as they are, while an empty device name is a real choice. Most functions only
 * compute a result for the caller to use; MarkFirstStartDone writes to the store, and
 * ApplySoundAnswers changes the engine and the settings. For push-to-talk, PttPortChoices supplies
 * the list, PttPlanFor turns the answer into a slot, and PttResultFor fills in the rest from the
 * settings.
 */
#include "app/FirstStart.h"
#include "base/StringUtil.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainSettings.h"
#include "app/SoundDeviceSettings.h"
#include "audio/SoundEngine.h"
#include "base/AirText.h"
#include "base/SettingsStore.h"
#include "rig/SerialPort.h"

namespace varkona {

namespace {

// Changing either name loses the stored mark, and the assistant would be offered again wherever no
// call sign is set.
constexpr const char* kDoneSection = "Misc";
constexpr const char* kDoneKey = "FirstStartDone";

// Plain ASCII ranges keep the result independent of the locale; bytes of a UTF-8 umlaut are no
// letters here.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The place of a named card in `list`: -1 for the preferred device (no name),
// nullopt when the card is not there.
std::optional<int> FindCard(const std::vector<SoundDeviceEntry>& list, const std::string& name) {
    // -1 is a valid result, unlike nullopt, so callers test the optional and not the sign.
    if (name.empty()) {
        return -1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

// Reports the first problem found: length, then characters from left to right, then a missing
// digit or letter. "DL1ABC/P" passes, "DL/1ABC/" gives Slash and "123" gives NoLetter.
CallProblem CheckCall(std::string_view call) {
    if (call.empty()) {
        return CallProblem::Empty;
    }
    if (call.size() < 3 || call.size() > 16) {
        return CallProblem::Length;
    }
    bool digit = false;
    bool letter = false;
    for (std::size_t i = 0; i < call.size(); ++i) {
        const char c = call[i];
        if (c == '/') {
            // Testing i == 0 first keeps call[i - 1] from reading before the start.
            if (i == 0 || i + 1 == call.size() || call[i - 1] == '/') {
                return CallProblem::Slash;
            }
        } else if (IsDigit(c)) {
            digit = true;
        } else if (IsLetter(c)) {
            letter = true;
        } else {
            return CallProblem::Character;
        }
    }
    if (!digit) {
        return CallProblem::NoDigit;
    }
    return letter ? CallProblem::None : CallProblem::NoLetter;
}

// The limits 3 and 16 are repeated in the Length text and have to change together with CheckCall.
std::string CallProblemText(CallProblem problem) {
    switch (problem) {
        case CallProblem::None:
            return {};
        case CallProblem::Empty:
            return "Enter your call sign, or skip this step to listen only.";
        case CallProblem::Length:
            return "A call sign has 3 to 16 characters.";
        case CallProblem::Character:
            return "A call sign holds only letters, digits and '/' (as in DL1ABC/P).";
        case CallProblem::NoDigit:
            return "A call sign holds a digit (as in DL1ABC).";
        case CallProblem::NoLetter:
            return "A call sign holds letters (as in DL1ABC).";
        case CallProblem::Slash:
            return "A '/' separates parts of a call sign (as in DL1ABC/P); it cannot start or "
                   "end it or follow another '/'.";
    }
    return {};
}

std::string PersonalTextProblem(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "Use one line of plain text.";
        }
    }
    // The limit applies to the converted text, not to the UTF-8 bytes typed.
    const std::string air = Utf8ToAir(text);
    if (air.size() > kMaxPersonalText) {
        return "Use at most " + std::to_string(kMaxPersonalText) + " characters.";
    }
    // More '?' after the conversion than before means that it replaced a character. Those the
    // operator typed count on both sides, so "Where?" passes.
    if (std::count(air.begin(), air.end(), '?') > std::count(text.begin(), text.end(), '?')) {
        return "Some characters cannot be sent; use Latin letters.";
    }
    return {};
}

bool FirstStartWanted(SettingsStore& store, const MainSettings& settings) {
    return settings.call.Get().empty() && !store.ReadBool(kDoneSection, kDoneKey, false);
}

bool MarkFirstStartDone(SettingsStore& store) {
    return store.WriteBool(kDoneSection, kDoneKey, true);
}

PersonalData PersonalDataAfter(const PersonalData& current, const FirstStartAnswers& answers) {
    PersonalData d = current;
    if (answers.call) {
        d.call = NormaliseCall(*answers.call);
        // Compared after normalising, so entering the same call again does not overwrite the
        // existing CW identification.
        if (d.call != current.call) {
            d.cwId = CwIdForCall(d.call);
        }
    }
    if (answers.name) {
        d.name = std::string(TrimBlanks(*answers.name));
    }
    if (answers.qth) {
        d.qth = std::string(TrimBlanks(*answers.qth));
    }
    return d;
}

bool ApplySoundAnswers(MainSettings& settings, SoundEngine& sound,
                       const FirstStartAnswers& answers) {
    if (!answers.inputDevice && !answers.outputDevice) {
        return false;
    }
    // A side without an answer keeps the device in use.
    int input = sound.InputDevice();
    int output = sound.OutputDevice();
    if (answers.inputDevice) {
        const auto found = FindCard(sound.Device().InputDevices(), *answers.inputDevice);
        if (!found) {
            return false;
        }
        input = *found;
    }
    if (answers.outputDevice) {
        const auto found = FindCard(sound.Device().OutputDevices(), *answers.outputDevice);
        if (!found) {
            return false;
        }
        output = *found;
    }
    // Reached only when every named card was found, so a missing output card leaves the input
    // unchanged too. The engine switches first because StoreSoundDeviceChoice takes the choice
    // from it.
    sound.ApplySoundCard(sound.SampleRate(), input, output);
    StoreSoundDeviceChoice(settings, sound);
    return true;
}

PttPortList PttPortChoices(const std::vector<SerialDeviceEntry>& devices,
                           const std::string& current) {
    PttPortList list;
    for (const SerialDeviceEntry& d : devices) {
        if (!current.empty() && list.selected < 0 && (d.path == current || d.target == current)) {
            // The size before push_back is the index the entry is about to get: a match on the
            // second device gives 1. Later matches are ignored.
            list.selected = static_cast<int>(list.ports.size());
        }
        list.ports.push_back({SerialDeviceLabel(d), d.path, true});
    }
    if (!current.empty() && list.selected < 0) {
        list.selected = static_cast<int>(list.ports.size());
        list.ports.push_back({current, current, false});
    }
    return list;
}

std::optional<PttPlan> PttPlanFor(const FirstStartAnswers& answers,
                                  const std::function<std::string(int slot)>& slotDevice) {
    if (!answers.pttDevice) {
        return std::nullopt;
    }
    PttPlan plan;
    if (answers.pttDevice->empty()) {
        return plan;
    }
    plan.device = *answers.pttDevice;
    // Slot 1 is the fallback; a slot from 1 to kMaxPort that already names the device replaces it.
    plan.portIndex = 1;
    for (int slot = 1; slot <= SerialPort::kMaxPort; ++slot) {
        if (slotDevice(slot) == plan.device) {
            plan.portIndex = slot;
            break;
        }
    }
    return plan;
}

PttDialogResult PttResultFor(const PttPlan& plan, const MainSettings& settings) {
    PttDialogResult r;
    r.portIndex = plan.portIndex;
    r.useIcomCiv = settings.useIcomCiv;
    r.baudText = std::to_string(settings.serialSpeed.Get());
    char address[8];
    // The mask limits the address to one byte, so it prints as two hex digits: 94 gives "5e" and 5
    // gives "05".
    std::snprintf(address, sizeof address, "%02x",
                  static_cast<unsigned>(settings.icomAddr.Get()) & 0xffu);
    r.modelText = address;
    r.rtsAsPtt = settings.rtsAsPtt;
    r.dtrAsPtt = settings.dtrAsPtt;
    return r;
}

}  // namespace varkona
