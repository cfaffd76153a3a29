/*
 * Checks the first start assistant from its offer to the settings it leaves behind. Calls and
 * personal texts are normalised and judged first; the answers are then merged into the personal
 * data, applied to the sound engine, or turned into a plan and a dialog result for push-to-talk.
 * An answer without a value means a skipped step and keeps what was set, while an empty string is
 * an answer of its own, such as a cleared name or the preferred sound card. Most rules run on
 * tables of cases, with temporary ini files and a fake sound device in place of the real ones.
 */
#include "app/FirstStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainFrameLogic.h"
#include "app/MainSettings.h"
#include "audio/SoundEngine.h"
#include "base/SettingsStore.h"
#include "rig/CivFrame.h"
#include "rig/SerialDevices.h"
#include "support/FakeSoundDevice.h"
#include "support/FrameHarness.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::FakeSoundDevice;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(FirstStart, CallSignsAreKeptInUpperCase) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // Spaces and tabs go at both ends. The accented case is split into two literals because a hex
    // escape takes in as many hex digits as follow, so the 1 would otherwise become part of it.
    const Case cases[] = {
        {"dl1abc", "DL1ABC"},
        {"  g4xyz/p \t", "G4XYZ/P"},
        {"VK2/n0call", "VK2/N0CALL"},
        {"N0CALL", "N0CALL"},
        {"", ""},
        {"   ", ""},
        {"f\xc3\xa9"
         "1x",
         "F\xc3\xa9"
         "1X"},  // only ASCII letters change; the rest stays whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormaliseCall(c.typed), c.kept) << c.typed;
    }
}

TEST(FirstStart, TheCallIsNormalisedWhereItIsStoredAndWhereItIsRead) {
    test::FrameHarness h;
    {
        SettingsStore store(h.IniPath());
        MainSettings s(store);
        PersonalData d = ReadPersonalData(s);
        d.call = " dl1abc/p";
        StorePersonalData(s, d);
        EXPECT_EQ(s.call.Get(), "DL1ABC/P");
    }
    // The store has gone out of scope, so this looks at what reached the file and not at a value
    // held in memory.
    EXPECT_NE(h.Ini().find("Call=DL1ABC/P"), std::string::npos);

    // A file written by hand or by an older version: the caption (and with it
    // the macros and the log, which read the same setting) shows upper case.
    h.WriteIni("[Station]\nCall=g4xyz\n");
    MainFrameLogic& frame = h.Open();
    EXPECT_EQ(frame.Settings().call.Get(), "G4XYZ");
    // The caption is compared after twenty ticks, so the test does not depend on which of them
    // sets it.
    for (int i = 0; i < 20; ++i) {
        frame.Tick();
    }
    EXPECT_EQ(frame.Caption(), "G4XYZ - Varkona");
}

TEST(FirstStart, CallSignShapes) {
    struct Case {
        const char* call;
        CallProblem problem;
    };
    // The length limits lie around these cases: K1 with two characters is too short and K1A
    // passes, while VK100ANZAC with ten passes and the one with seventeen is too long. A slash may
    // separate parts but may not stand at either end or next to another slash. A call needs at
    // least one letter and one digit.
    const Case cases[] = {
        {"DL1ABC", CallProblem::None},       {"K1A", CallProblem::None},
        {"DL/G4XYZ/P", CallProblem::None},   {"3DA0RU", CallProblem::None},
        {"VK100ANZAC", CallProblem::None},   {"", CallProblem::Empty},
        {"K1", CallProblem::Length},         {"DL1ABCDEFGHIJKLMN", CallProblem::Length},
        {"DL1 ABC", CallProblem::Character}, {"DL1-ABC", CallProblem::Character},
        {"JOHN", CallProblem::NoDigit},      {"12345", CallProblem::NoLetter},
        {"/DL1ABC", CallProblem::Slash},     {"DL1ABC/", CallProblem::Slash},
        {"DL1ABC//P", CallProblem::Slash},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckCall(c.call), c.problem) << c.call;
        // Every problem has words for the operator, and only problems have them.
        EXPECT_EQ(CallProblemText(c.problem).empty(), c.problem == CallProblem::None) << c.call;
    }
}

TEST(FirstStart, NamesAndPlacesMustBeOneSendableLine) {
    struct Case {
        std::string text;
        bool ok;
    };
    // The limit itself is still accepted and one character more is refused. Line breaks and tabs
    // are refused even inside a short text. An empty text is fine, since name and place may be
    // left out.
    const Case cases[] = {
        {"Ann", true},
        {"", true},
        {"S\xc3\xa3o Paulo", true},  // Latin-1 letters go on the air
        {"What? Where?", true},      // a question mark typed is no lost character
        {std::string(kMaxPersonalText, 'x'), true},
        {std::string(kMaxPersonalText + 1, 'x'), false},
        {"Ann\nBob", false},
        {"Ann\tBob", false},
        {"\xe5\x8c\x97\xe4\xba\xac", false},  // no bytes on the air for these
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonalTextProblem(c.text).empty(), c.ok) << c.text;
    }
}

TEST(FirstStart, OfferedOnceOnAStartWithoutACall) {
    struct Case {
        const char* ini;
        int assistant;
        int personalData;
    };
    // The numbers are how often the assistant and the personal data dialog open. A stored call
    // suppresses both, whatever the mark says; without a call, the mark decides which of the two
    // appears.
    const Case cases[] = {
        {"", 1, 0},                            // a first start
        {"[Station]\nName=Ann\n", 1, 0},       // a file without a call
        {"[Misc]\nFirstStartDone=1\n", 0, 1},  // finished or cancelled before
        {"[Station]\nCall=N0CALL\n", 0, 0},    // set up by hand or long ago
        {"[Station]\nCall=N0CALL\n[Misc]\nFirstStartDone=1\n", 0, 0},
    };
    for (const Case& c : cases) {
        test::FrameHarness h(c.ini);
        MainFrameLogic& frame = h.Open();
        frame.Tick();
        // The second tick would raise a counter to 2 if the offer were made again.
        frame.Tick();
        EXPECT_EQ(h.ui.firstStartOpened, c.assistant) << c.ini;
        EXPECT_EQ(h.ui.personalDataOpened, c.personalData) << c.ini;
    }

    // Once marked, the next start without a call asks for the personal data only.
    TempDir tmp;
    {
        SettingsStore store(tmp / "Varkona.ini");
        MainSettings s(store);
        EXPECT_TRUE(FirstStartWanted(store, s));
        EXPECT_TRUE(MarkFirstStartDone(store));
        // No call was stored in between, so the mark alone ends the offer.
        EXPECT_FALSE(FirstStartWanted(store, s));
    }
    EXPECT_NE(ReadFile(tmp / "Varkona.ini").find("FirstStartDone=1"), std::string::npos);
}

// Merging works field by field. The CW identification is not asked for; it is rebuilt only when
// the call really changes.
TEST(FirstStart, AnsweredStepsReplaceThePersonalDataSkippedOnesKeepIt) {
    PersonalData current;
    current.call = "G4XYZ";
    current.name = "Bob";
    current.qth = "Leeds";
    current.cwId = "de G4XYZ/m sk";
    current.useCwId = true;

    struct Case {
        const char* what;
        FirstStartAnswers answers;
        PersonalData expected;
    };
    PersonalData newCall = current;
    newCall.call = "DL1ABC";
    // The typed " dl1abc " is normalised before it goes into the call and the identification, and
    // the old "/m" is lost with the old call.
    newCall.cwId = "de DL1ABC sk";
    PersonalData sameCall = current;  // a hand-made CW identification stays
    PersonalData named = current;
    named.name = "Ann";
    named.qth = "";
    FirstStartAnswers callAnswered;
    callAnswered.call = " dl1abc ";
    FirstStartAnswers sameAnswered;
    // In upper case this equals the stored G4XYZ, so it does not count as a change and "de G4XYZ/m
    // sk" survives.
    sameAnswered.call = "g4xyz";
    FirstStartAnswers nameAnswered;
    nameAnswered.name = " Ann ";
    // An empty answer clears the place, whereas leaving the field unset would keep Leeds.
    nameAnswered.qth = "";
    const Case cases[] = {
        {"all skipped", {}, current},
        {"a new call", callAnswered, newCall},
        {"the same call again", sameAnswered, sameCall},
        {"name and an emptied QTH", nameAnswered, named},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PersonalDataAfter(current, c.answers), c.expected) << c.what;
    }
}

// A host that does nothing, so the engine can start and stop without a modem behind it.
// RefillPlayback reports success without filling the buffer, and Wait returns at once so that no
// test time is spent sleeping.
struct NullHost : SoundEngineHost {
    void ProcessBlock(std::span<const std::int16_t>, unsigned) override {}
    void TransferDecodedText(TransferEvent) override {}
    bool RefillPlayback(int, std::span<std::int16_t>) override { return true; }
    void Wait(std::chrono::milliseconds) override {}
};

TEST(FirstStart, SoundCardsAreChosenAndStoredByName) {
    struct Case {
        const char* what;
        std::optional<std::string> inputDevice, outputDevice;
        bool applied;
        int input, output;
        const char* inputName;
        const char* outputName;
    };
    // A name is looked up in the device's name list and stored together with its index: "usb.in"
    // is the second input and gives 1. An empty name selects the preferred device, stored as -1. A
    // missing card cancels the whole step, so "usb.out" is not stored either, although it is
    // present.
    const Case cases[] = {
        {"both cards", "usb.in", "usb.out", true, 1, 1, "usb.in", "usb.out"},
        {"the input only", "usb.in", std::nullopt, true, 1, -1, "usb.in", ""},
        {"the preferred devices", "", "", true, -1, -1, "", ""},
        {"skipped", std::nullopt, std::nullopt, false, -1, -1, "", ""},
        {"a card that went away", "gone", "usb.out", false, -1, -1, "", ""},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        SettingsStore store(tmp / "Varkona.ini");
        MainSettings settings(store);
        FakeSoundDevice device;
        device.inputs = {"Built-in", "USB CODEC"};
        device.inputNames = {"pci.in", "usb.in"};
        device.outputs = {"Built-in", "USB CODEC"};
        device.outputNames = {"pci.out", "usb.out"};
        NullHost host;
        // The engine is given the device and the host declared above it, so they are destroyed
        // after it.
        SoundEngine engine(device, host, nullptr);
        FirstStartAnswers answers;
        answers.inputDevice = c.inputDevice;
        answers.outputDevice = c.outputDevice;
        EXPECT_EQ(ApplySoundAnswers(settings, engine, answers), c.applied) << c.what;
        EXPECT_EQ(settings.mixerDevice.Get(), c.input) << c.what;
        EXPECT_EQ(settings.mixerDeviceOut.Get(), c.output) << c.what;
        EXPECT_EQ(settings.mixerDeviceName.Get(), c.inputName) << c.what;
        EXPECT_EQ(settings.mixerDeviceOutName.Get(), c.outputName) << c.what;
        if (c.applied) {
            EXPECT_EQ(engine.State(), SoundState::Receive)
                << c.what;  // capture runs on the new card
            // The stored index and the one the engine opened must agree, including -1 for the
            // preferred device.
            EXPECT_EQ(device.lastInputId, c.input) << c.what;
        }
        engine.SoundOff();
    }
}

// The push-to-talk step names ports as the PTT interface dialog does and
// starts on the device in use, however the settings name it.
TEST(FirstStart, PttPortsAreListedByTheirDeviceNames) {
    const std::string ftdi = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1234-if00-port0";
    // Each entry pairs the stable path with the device node. The second device has no stable name,
    // so its node stands in both places.
    const std::vector<SerialDeviceEntry> devices = {{ftdi, "/dev/ttyUSB0"},
                                                    {"/dev/ttyACM0", "/dev/ttyACM0"}};
    struct Case {
        const char* current;
        int selected;
        std::vector<std::string> labels;
    };
    // A label starts with the node. A readable name follows in brackets when the stable path
    // supplies one, without the serial number and the interface part and with spaces for
    // underscores.
    const std::vector<std::string> present = {"/dev/ttyUSB0 (FTDI FT232R USB UART)",
                                              "/dev/ttyACM0"};
    // Nothing configured selects nothing, given as -1. The stable path and its node both lead to
    // entry 0. A configured device that is not plugged in is added at the end, here as index 2,
    // and selected, so the setting stays visible.
    const Case cases[] = {
        {"", -1, present},
        {ftdi.c_str(), 0, present},
        {"/dev/ttyUSB0", 0, present},  // an older file names the node
        {"/dev/ttyACM0", 1, present},
        {"/dev/ttyUSB5", 2, {present[0], present[1], "/dev/ttyUSB5"}},
    };
    for (const Case& c : cases) {
        const PttPortList list = PttPortChoices(devices, c.current);
        EXPECT_EQ(list.selected, c.selected) << c.current;
        std::vector<std::string> labels;
        for (const PttPortChoice& p : list.ports) {
            labels.push_back(p.label);
            // Only the added entry is marked as not present.
            EXPECT_EQ(p.present, p.path != "/dev/ttyUSB5") << p.path;
        }
        EXPECT_EQ(labels, c.labels) << c.current;
        ASSERT_GE(list.ports.size(), 2u);
        EXPECT_EQ(list.ports[0].path, ftdi);  // stored by the stable name
    }
    EXPECT_TRUE(PttPortChoices({}, "").ports.empty());
}

TEST(FirstStart, ThePttDeviceGoesIntoTheSlotThatNamesItElseTheFirst) {
    // Stands in for the configured slots: slot 3 names a device of its own and the others keep
    // their defaults.
    const auto slots = [](int slot) {
        return slot == 3 ? std::string("/dev/serial/by-id/usb-FTDI-if00") : DefaultComDevice(slot);
    };
    struct Case {
        const char* what;
        std::optional<std::string> device;
        std::optional<PttPlan> plan;
    };
    // No plan at all means leave the settings alone, whereas port 0 with an empty device means
    // that no port is used. A device that some slot already names keeps that slot, here 3; an
    // unknown one takes slot 1.
    const Case cases[] = {
        {"skipped", std::nullopt, std::nullopt},
        {"no port", "", PttPlan{0, ""}},
        {"a device a slot names", "/dev/serial/by-id/usb-FTDI-if00",
         PttPlan{3, "/dev/serial/by-id/usb-FTDI-if00"}},
        {"a new device", "/dev/ttyACM0", PttPlan{1, "/dev/ttyACM0"}},
    };
    for (const Case& c : cases) {
        FirstStartAnswers a;
        a.pttDevice = c.device;
        const auto plan = PttPlanFor(a, slots);
        // This has to stop the test on a mismatch, because the block below reads the expected plan
        // whenever the actual one exists.
        ASSERT_EQ(plan.has_value(), c.plan.has_value()) << c.what;
        if (plan) {
            EXPECT_EQ(plan->portIndex, c.plan->portIndex) << c.what;
            EXPECT_EQ(plan->device, c.plan->device) << c.what;
        }
    }
}

// The step chooses only a port and a device, but its result has the form of the full PTT dialog's.
// The remaining fields must therefore be filled from the current settings, or applying the result
// would overwrite them.
TEST(FirstStart, ThePttStepKeepsTheOtherPortSettings) {
    struct Case {
        const char* ini;
        int portIndex;
    };
    // The second and third files set RTS and DTR to opposite values, so a result with fixed values
    // could not pass both. The empty file covers the settings' defaults.
    const Case cases[] = {
        {"", 1},
        {"[Port]\nRtsAsPtt=0\nDtrAsPtt=1\nUseIcomCIV=1\nIcomAddr=94\nSerialSpeed=19200\n", 3},
        {"[Port]\nRtsAsPtt=1\nDtrAsPtt=0\nIcomAddr=0\nSerialSpeed=4800\n", 0},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        WriteFile(tmp / "Varkona.ini", c.ini);
        SettingsStore store(tmp / "Varkona.ini");
        MainSettings s(store);
        const PttDialogResult r = PttResultFor(PttPlan{c.portIndex, "/dev/ttyUSB0"}, s);
        EXPECT_EQ(r.portIndex, c.portIndex) << c.ini;
        EXPECT_EQ(r.rtsAsPtt, s.rtsAsPtt) << c.ini;
        EXPECT_EQ(r.dtrAsPtt, s.dtrAsPtt) << c.ini;
        EXPECT_EQ(r.useIcomCiv, s.useIcomCiv) << c.ini;
        // Read back the way the port applies the dialog's texts.
        EXPECT_EQ(ParseBaudText(r.baudText), s.serialSpeed.Get()) << c.ini;
        EXPECT_EQ(ParseCivAddress(r.modelText, -1), s.icomAddr.Get()) << c.ini;
    }
}

}  // namespace
}  // namespace varkona
