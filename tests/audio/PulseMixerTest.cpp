// The mixer levels on a real sound server, through the sound-server mixer and
// through ALSA's simple mixer of the server's "pulse" control plugin; the
// server's own tool (pactl) reads the volumes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/AlsaMixer.h"
#include "audio/MixerSettings.h"
#include "audio/SoundDeviceParametersLogic.h"
#include "audio/SoundServerFixture.h"
#include "audio/devices/AlsaSimpleMixer.h"
#include "audio/devices/PulseSoundDevice.h"
#include "audio/devices/SoundSystem.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

// The first channel's raw volume as pactl shows it ("Volume: mono: 32896 / 50% / ...").
long PactlVolume(const char* kind, const std::string& name) {
    const std::string line = RunLine("pactl get-" + std::string(kind) + "-volume " + name);
    const auto colon = line.find(':', line.find(':') + 1);
    return colon == std::string::npos ? -1 : std::atol(line.c_str() + colon + 1);
}

long Expected(int level) {
    return MixerControlValue(level, {0, 0x10000});
}

// Each test runs against PulseAudio and against PipeWire's PulseAudio service.
class PulseMixerTest : public ::testing::TestWithParam<const char*> {
protected:
    static bool PipeWire() { return std::string(GetParam()) == "PipeWire"; }
    void SetUp() override {
        if (PipeWire()) {
            VARKONA_REQUIRE_PIPEWIRE();
        } else {
            VARKONA_REQUIRE_SOUND_SERVER();
        }
        ASSERT_TRUE(rig.Load(false));
    }
    UseSoundServer server{PipeWire()};
    NullSinkCard rig{UniqueSinkName("mix"), "USB Audio CODEC Analog Stereo"};
};

TEST_P(PulseMixerTest, DialogLevelsReachTheChosenCardOnTheServer) {
    PulseSoundDevice device;
    ASSERT_TRUE(device.Available());
    const auto mixer = MakeMixer(device, rig.Monitor(), rig.Name());
    const test::TempDir tmp;
    const auto report = tmp / "mixerdmp.txt";
    SoundDeviceParametersLogic logic(
        [&](const MixerLevels& l) { return ApplyMixerSettings(l, *mixer, report); });

    MixerLevels controls;
    controls.volumeCtrl = true;
    controls.masterOutVolume = 128;
    controls.masterInVolume = 64;
    controls.waveVolume = 200;
    ASSERT_TRUE(logic.ReadBack(controls));
    EXPECT_EQ(PactlVolume("sink", rig.Name()), Expected(128));
    EXPECT_EQ(PactlVolume("source", rig.Monitor()), Expected(64));
    // The monitor has no ports: no source line, its slider stays disabled.
    EXPECT_EQ(MixerSuccessBits(),
              kMixerPlaybackMasterSet | kMixerWaveOutputSet | kMixerRecordingMasterSet);

    controls.masterOutVolume = 255;
    ASSERT_TRUE(logic.ReadBack(controls));
    EXPECT_EQ(PactlVolume("sink", rig.Name()), Expected(255));
    controls.masterInVolume = 0;
    logic.Close(controls);
    EXPECT_EQ(PactlVolume("source", rig.Monitor()), 0);

    const std::string text = test::ReadFile(report);
    EXPECT_EQ(text.rfind("Target: ", 0), 0u);
    EXPECT_NE(text.find("iMasterInVolume: 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("End. "), std::string::npos);
    std::filesystem::remove(report);
}

TEST_P(PulseMixerTest, AlsaSimpleMixerSetsMasterAndCapture) {
    // ALSA's control plugin for the server, pointed at this test's card.
    AlsaSimpleMixer controls("ctl.vk_test_card { type pulse sink \"" + rig.Name() + "\" source \"" +
                             rig.Monitor() + "\" }\n");
    AlsaMixer mixer(controls, "vk_test_card");
    MixerLevels levels;
    levels.volumeCtrl = true;
    levels.masterOutVolume = 51;
    levels.masterInVolume = 204;
    ASSERT_TRUE(ApplyMixerSettings(levels, mixer));
    EXPECT_EQ(MixerSuccessBits(), kMixerPlaybackMasterSet | kMixerRecordingMasterSet);
    // The plugin maps its own range onto the server's volume; allow its rounding.
    EXPECT_NEAR(PactlVolume("sink", rig.Name()), Expected(51), 2);
    EXPECT_NEAR(PactlVolume("source", rig.Monitor()), Expected(204), 2);
}

INSTANTIATE_TEST_SUITE_P(, PulseMixerTest, ::testing::Values("PulseAudio", "PipeWire"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace varkona
