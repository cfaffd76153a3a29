/*
 * Checks that the chosen sound cards are found again by name once their ids have moved. One test
 * saves a choice with StoreSoundDeviceChoice and reads it back from the same ini file, while the
 * other begins with a file that holds ids alone. Both hand the stored ids to the engine with
 * SetDevices, then let LoadSoundDeviceChoice settle ids and names, and only then call Start. The
 * ids the fake device was last given tell which card was picked.
 */
#include "app/SoundDeviceSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/MainSettings.h"
#include "audio/SoundEngine.h"
#include "support/FakeSoundDevice.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

using test::FakeSoundDevice;
using test::TempDir;

struct NullHost : SoundEngineHost {
    void ProcessBlock(std::span<const std::int16_t>, unsigned) override {}
    void TransferDecodedText(TransferEvent) override {}
    bool RefillPlayback(int, std::span<std::int16_t>) override { return true; }
    void Wait(std::chrono::milliseconds) override {}
};

// The cards as the sound server lists them after one boot or another.
void PlugInOrder(FakeSoundDevice& device, bool rigFirst) {
    device.inputs = {"Built-in Audio Analog Stereo", "USB Audio CODEC Analog Stereo"};
    device.inputNames = {"alsa_input.pci", "alsa_input.usb"};
    device.outputs = {"Built-in Audio Analog Stereo", "USB Audio CODEC Analog Stereo"};
    device.outputNames = {"alsa_output.pci", "alsa_output.usb"};
    if (rigFirst) {
        // Label and name are swapped as a pair, so each index still describes one card and only
        // the meaning of the ids changes.
        std::swap(device.inputs[0], device.inputs[1]);
        std::swap(device.inputNames[0], device.inputNames[1]);
        std::swap(device.outputs[0], device.outputs[1]);
        std::swap(device.outputNames[0], device.outputNames[1]);
    }
}

TEST(SoundDeviceSettings, ChoiceSurvivesARestartWithTheCardsTheOtherWayRound) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    {
        SettingsStore store(ini);
        MainSettings settings(store);
        FakeSoundDevice device;
        PlugInOrder(device, false);
        NullHost host;
        SoundEngine engine(device, host, nullptr);
        engine.ApplySoundCard(11025, 1, 1);  // the rig's card, chosen in the dialog
        StoreSoundDeviceChoice(settings, engine);
    }
    // The block above has destroyed the first store and engine, so these values can only have come
    // through the file.
    SettingsStore store(ini);
    MainSettings settings(store);
    EXPECT_EQ(settings.mixerDevice.Get(), 1);
    EXPECT_EQ(settings.mixerDeviceName.Get(), "alsa_input.usb");
    EXPECT_EQ(settings.mixerDeviceOutName.Get(), "alsa_output.usb");

    FakeSoundDevice device;
    PlugInOrder(device, true);
    NullHost host;
    SoundEngine engine(device, host, nullptr);
    engine.SetDevices(settings.mixerDevice, settings.mixerDeviceOut);
    LoadSoundDeviceChoice(settings, engine);
    engine.Start();
    ASSERT_EQ(engine.State(), SoundState::Receive);
    // The stored id 1 now belongs to the built-in card. The name alsa_input.usb sits at index 0,
    // so 0 proves the name won over the id.
    EXPECT_EQ(device.lastInputId, 0);
    engine.Transmit();
    EXPECT_EQ(device.lastOutputId, 0);
    engine.SoundOff();
}

TEST(SoundDeviceSettings, FileWithOnlyIdsLoadsAndAdoptsTheNamesTheIdsHaveNow) {
    TempDir tmp;
    const auto ini = tmp / "Varkona.ini";
    {
        std::ofstream out(ini);
        // No name keys here: id 1 has to supply the input name, and -1 stands for the preferred
        // output.
        out << "[Sound device]\r\nMixerDevice=1\r\nMixerDeviceOut=-1\r\n";
    }
    SettingsStore store(ini);
    MainSettings settings(store);
    FakeSoundDevice device;
    PlugInOrder(device, false);
    NullHost host;
    SoundEngine engine(device, host, nullptr);
    engine.SetDevices(settings.mixerDevice, settings.mixerDeviceOut);
    LoadSoundDeviceChoice(settings, engine);
    EXPECT_EQ(engine.InputDeviceName(), "alsa_input.usb");
    EXPECT_EQ(engine.OutputDeviceName(), "");  // the preferred device has no name
    // The adopted name goes into the settings as well as the engine, so the next load can go by
    // name.
    EXPECT_EQ(settings.mixerDeviceName.Get(), "alsa_input.usb");
    engine.Start();
    EXPECT_EQ(engine.State(), SoundState::Receive);
    EXPECT_EQ(device.lastInputId, 1);
    EXPECT_EQ(device.lastOutputId, -2);
}

}  // namespace
}  // namespace varkona
