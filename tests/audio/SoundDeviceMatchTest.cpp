/*
 * Checks, on fixed tables and without opening a device, how a wanted name is resolved to a single
 * list entry and how the changeable card number is taken out of an ALSA device name, so that a
 * saved name still fits after the cards were renumbered.
 */
#include "audio/SoundDeviceMatch.h"

#include "audio/devices/PortAudioDevice.h"
#include "audio/devices/SoundSystem.h"

#include <gtest/gtest.h>

namespace varkona {
namespace {

// The second description is contained whole in the third, so a plain search for it would find two
// entries.
const std::vector<SoundDeviceEntry> kSources = {
    {"alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo"},
    {"alsa_input.usb-BurrBrown_USB_AUDIO_CODEC-00.analog-stereo", "USB Audio CODEC Analog Stereo"},
    {"alsa_output.usb-BurrBrown_USB_AUDIO_CODEC-00.analog-stereo.monitor",
     "Monitor of USB Audio CODEC Analog Stereo"},
};

TEST(MatchSoundDevice, ExactNamesWinThenAUniquePart) {
    struct Case {
        const char* wanted;
        int expected;  // -1: no single match
        std::size_t candidates;
    };
    const Case cases[] = {
        {"USB Audio CODEC Analog Stereo", 1, 0},  // exact description beats the monitor's
        {"alsa_input.usb-BurrBrown_USB_AUDIO_CODEC-00.analog-stereo", 1, 0},
        {"built-in", 0, 1},
        {"monitor", 2, 1},
        {"codec", -1, 2},  // two devices: ambiguous
        {"hdmi", -1, 0},
        {"", -1, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> candidates;
        const auto got = MatchSoundDevice(kSources, c.wanted, &candidates);
        // No match and an ambiguous match both come back empty and become -1; the candidate count
        // tells them apart. "codec" leaves 2, "hdmi" leaves 0.
        EXPECT_EQ(got.value_or(-1), c.expected) << c.wanted;
        EXPECT_EQ(candidates.size(), c.candidates) << c.wanted;
    }
}

TEST(StableDeviceName, DropsOnlyTheCardNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"USB Audio CODEC: - (hw:2,0)", "USB Audio CODEC: - (hw:*,0)"},
        {"HDA Intel PCH: ALC892 Analog (hw:0,0)", "HDA Intel PCH: ALC892 Analog (hw:*,0)"},
        {"pulse", "pulse"},
        {"default", "default"},
        {"odd (hw:)", "odd (hw:)"},
    };
    for (const auto& [name, stable] : cases) {
        // Only a number after "hw:" becomes a star: "hw:2,0" turns into "hw:*,0", while "(hw:)"
        // has none and stays.
        EXPECT_EQ(StableDeviceName(name), stable);
    }
    EXPECT_EQ(AlsaCardOf("USB Audio CODEC: - (hw:2,0)"), "hw:2");
    // A starred name no longer says which card it was, so the result is "default".
    EXPECT_EQ(AlsaCardOf("USB Audio CODEC: - (hw:*,0)"), "default");
    EXPECT_EQ(AlsaCardOf("pulse"), "default");
    // The same card found as the second or the third one keeps its name.
    EXPECT_EQ(StableDeviceName("USB Audio CODEC: - (hw:1,0)"),
              StableDeviceName("USB Audio CODEC: - (hw:2,0)"));
}

}  // namespace
}  // namespace varkona
