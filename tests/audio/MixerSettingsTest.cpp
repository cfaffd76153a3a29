/*
 * Checks how stored mixer levels reach a sound card, from the arithmetic up to the settings
 * dialog's logic. ApplyMixerSettings() is run first on a fake backend that records volumes, mutes
 * and selections, then through AlsaMixer on fake ALSA controls modelled on two kinds of card. What
 * could be set is reported in success bits that belong to the latest run, and the dialog logic
 * uses them to decide which sliders are enabled. The fakes record by line id or control name, so a
 * missing entry means the code left that line alone.
 */
#include "audio/MixerSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/AlsaMixer.h"
#include "audio/SoundDeviceParametersLogic.h"
#include "support/TempDir.h"

namespace varkona {
namespace {

// A card's mixer with the lines a desktop sound card shows: the speakers with
// wave output, CD and a microphone monitor; the wave input with line input,
// microphone and a stereo mix. Records every change.
class FakeMixer : public MixerBackend {
public:
    // 0 means the mixer opened; another value makes ApplyMixerSettings() give up before it looks
    // at any line.
    int openResult = 0;
    bool hasRecording = true;
    std::map<int, long> volumes;
    std::map<int, bool> mutes;
    std::map<int, int> selections;
    bool closed = false;

    int Open(int) override { return openResult; }
    void Close() override { closed = true; }
    std::optional<MixerDestination> Playback() override {
        return MixerDestination{1,
                                2,
                                {{11, MixerLineKind::WaveOut, 2},
                                 {12, MixerLineKind::Other, 2},
                                 {13, MixerLineKind::Microphone, 1}}};
    }
    std::optional<MixerDestination> Recording() override {
        if (!hasRecording) {
            return std::nullopt;
        }
        return MixerDestination{2,
                                2,
                                {{21, MixerLineKind::LineIn, 2},
                                 {22, MixerLineKind::Microphone, 1},
                                 {23, MixerLineKind::Other, 2}}};
    }
    std::optional<MixerVolumeRange> VolumeRange(int id) override {
        if (id == 12) {
            return std::nullopt;  // CD has no volume here
        }
        return MixerVolumeRange{0, 65535};
    }
    bool SetVolume(int id, long value) override {
        volumes[id] = value;
        return true;
    }
    bool SetMute(int id, bool mute) override {
        mutes[id] = mute;
        return true;
    }
    bool Select(int destination, int position) override {
        selections[destination] = position;
        return true;
    }
};

class TempFile {
public:
    TempFile() {
        // One folder serves all instances, and the counter gives each its own name. The file
        // itself is not created here, so a test can check that no report was written.
        static const test::TempDir dir;
        path_ = dir / ("mixer-" + std::to_string(++count_));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::string Read() const { return test::ReadFile(path_); }

private:
    static inline int count_ = 0;
    std::filesystem::path path_;
};

// The four levels differ from one another, so a level sent to the wrong line shows up as a wrong
// number.
MixerLevels On(int source, bool select) {
    MixerLevels l;
    l.sourceVolume = 200;
    l.masterOutVolume = 255;
    l.masterInVolume = 100;
    l.waveVolume = 50;
    l.source = source;
    l.selectSource = select;
    l.volumeCtrl = true;
    l.mixerDevice = 2;
    return l;
}

TEST(MixerControlValue, MapsLevelsOntoTheControlsRange) {
    struct Case {
        int level;
        MixerVolumeRange range;
        long expected;
    };
    // The rows fit minimum + level * (maximum - minimum) / 255, rounded down, with the level first
    // limited to 0..255. For example, 128 on 0..16 is 8.03 and gives 8, and 1 on the same range
    // gives 0. A range may lie below zero: -40..0 puts level 0 at -40.
    const Case cases[] = {
        {0, {0, 65535}, 0},       {255, {0, 65535}, 65535}, {127, {0, 65535}, 32639},
        {255, {0, 65536}, 65536}, {128, {0, 16}, 8},        {255, {0, 16}, 16},
        {1, {0, 16}, 0},          {0, {-40, 0}, -40},       {255, {-40, 0}, 0},
        {300, {0, 100}, 100},     {-5, {0, 100}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MixerControlValue(c.level, c.range), c.expected)
            << c.level << " on " << c.range.minimum << ".." << c.range.maximum;
    }
}

TEST(ApplyMixerSettings, VolumeControlOffLeavesTheMixerAloneAndSetsEveryBit) {
    FakeMixer mixer;
    TempFile report;
    MixerLevels l = On(1, true);
    l.volumeCtrl = false;
    // With the volume control off the call returns false and touches nothing, not even the report.
    // The success bits are all set all the same, so here they do not mean that anything was
    // changed.
    EXPECT_FALSE(ApplyMixerSettings(l, mixer, report.Path()));
    EXPECT_TRUE(mixer.volumes.empty());
    EXPECT_TRUE(mixer.mutes.empty());
    EXPECT_EQ(MixerSuccessBits(), kMixerAllSet);
    EXPECT_FALSE(std::filesystem::exists(report.Path()));
}

// The source choice and the select switch, each combination.
struct SelectCase {
    const char* name;
    // As the cases below use it, 0 is line input and 1 the microphone.
    int source;
    bool select;
    // The complete set of expected mute calls; a line missing here must not have been touched.
    std::map<int, bool> mutes;
    std::map<int, int> selections;
    int levelledLine;  // gets the source level
};

class ApplyMixerSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(ApplyMixerSelect, LevelsMutesAndSelections) {
    const SelectCase& c = GetParam();
    FakeMixer mixer;
    EXPECT_TRUE(ApplyMixerSettings(On(c.source, c.select), mixer));
    EXPECT_EQ(mixer.volumes[1], 65535);              // playback master 255
    // The expected values follow the same rounding as MixerControlValue(): 100 * 65535 / 255 is
    // 25700.
    EXPECT_EQ(mixer.volumes[2], 100 * 65535 / 255);  // recording master
    EXPECT_EQ(mixer.volumes[11], 50 * 65535 / 255);  // wave output
    EXPECT_EQ(mixer.volumes[c.levelledLine], 200 * 65535 / 255);
    // The input that was not chosen must not get a level. count() is used because reading with []
    // would add the entry.
    EXPECT_EQ(mixer.volumes.count(c.levelledLine == 21 ? 22 : 21), 0u);
    // The whole map is compared, so a mute too many fails as well as one missing.
    EXPECT_EQ(mixer.mutes, c.mutes);
    EXPECT_EQ(mixer.selections, c.selections);
    EXPECT_TRUE(mixer.closed);
    // CD has no volume: the rest took theirs.
    EXPECT_EQ(MixerSuccessBits(), kMixerAllSet);
}

INSTANTIATE_TEST_SUITE_P(, ApplyMixerSelect,
                         ::testing::Values(SelectCase{"MicrophoneSelected",
                                                      1,
                                                      true,
                                                      {{1, false},
                                                       {2, false},
                                                       {11, false},
                                                       {12, true},
                                                       {13, true},
                                                       {21, true},
                                                       {22, false},
                                                       {23, true}},
                                                      {{1, 0}, {2, 1}},
                                                      22},
                                           SelectCase{"LineInSelected",
                                                      0,
                                                      true,
                                                      {{1, false},
                                                       {2, false},
                                                       {11, false},
                                                       {12, true},
                                                       {13, true},
                                                       {21, false},
                                                       {22, true},
                                                       {23, true}},
                                                      {{1, 0}, {2, 0}},
                                                      21},
                                           SelectCase{
                                               "WithoutSelectOnlyLevels", 1, false, {}, {}, 22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyMixerSettings, ReportListsTheRunInItsOrder) {
    FakeMixer mixer;
    TempFile report;
    ASSERT_TRUE(ApplyMixerSettings(On(1, true), mixer, report.Path()));
    // Compared byte for byte, including the CR LF line ends and the two spaces after "Other line,"
    // in the output section only. The microphone on the playback side, id 13, counts as an other
    // line there. output_n and input_n are positions in the lists above them, so the microphone
    // with id 22 gives 1.
    const std::string expected =
        "Target: ---------------------------------------------\r\n"
        "iSourceVolume: 200\r\n"
        "iMasterOutVolume: 255\r\n"
        "iMasterInVolume: 100\r\n"
        "iWaveVolume: 50\r\n"
        "iSource: 1\r\n"
        "bSelectSource: 1\r\n"
        "bVolumeCtrl: 1\r\n"
        "iMixerDev: 2\r\n"
        "Mixer: ---------------------------------------------\r\n"
        "mixerOpen rc: 0\r\n"
        "iOutputLineId: 1\r\n"
        "iOutputSources: 3\r\n"
        "iOutputChannels: 2\r\n"
        "iInputLineId: 2\r\n"
        "iInputSources: 3\r\n"
        "iInputChannels: 2\r\n"
        "Out: ---------------------------------------------\r\n"
        "Wave Out, id: 11\r\n"
        "Other line,  id: 12\r\n"
        "Other line,  id: 13\r\n"
        "output_n = 0\r\n"
        "In: ---------------------------------------------\r\n"
        "Line In, id: 21\r\n"
        "Mic In, id: 22\r\n"
        "Other line, id: 23\r\n"
        "input_n = 1\r\n"
        "End. ---------------------------------------------\r\n";
    EXPECT_EQ(report.Read(), expected);
}

TEST(ApplyMixerSettings, MissingPartsAreSkippedAndShowInBitsAndReport) {
    FakeMixer mixer;
    mixer.hasRecording = false;
    TempFile report;
    ASSERT_TRUE(ApplyMixerSettings(On(1, true), mixer, report.Path()));
    // Without a recording side the run still succeeds, and only the two playback bits are set.
    EXPECT_EQ(MixerSuccessBits(), kMixerPlaybackMasterSet | kMixerWaveOutputSet);
    const std::string text = report.Read();
    // A side that is missing is written as -1 with zero counts, and the later input_n is -1 too.
    EXPECT_NE(text.find("iInputLineId: -1\r\niInputSources: 0\r\niInputChannels: 0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("input_n = -1\r\n"), std::string::npos);

    // The same report file is used again. The failed run must replace its text, since the earlier
    // one contained the mixer section that is now expected to be absent.
    mixer.openResult = 5;
    EXPECT_FALSE(ApplyMixerSettings(On(1, true), mixer, report.Path()));
    EXPECT_EQ(MixerSuccessBits(), 0u);
    EXPECT_EQ(report.Read().find("Mixer:"), std::string::npos);
}

// The controls ALSA shows for common cards.
class FakeAlsaControls : public AlsaMixerControls {
public:
    explicit FakeAlsaControls(std::vector<AlsaMixerElement> e) : elements(std::move(e)) {}
    std::vector<AlsaMixerElement> elements;
    std::string openedCard;
    std::map<std::string, long> playbackVolume, captureVolume;
    std::map<std::string, bool> playbackSwitch, captureSwitch;
    std::map<std::string, int> item;

    // Accepts any card name and keeps it, so a test can see which one AlsaMixer asked for.
    bool Open(const std::string& card) override {
        openedCard = card;
        return true;
    }
    void Close() override {}
    std::vector<AlsaMixerElement> Elements() override { return elements; }
    bool SetPlaybackVolume(const std::string& e, long v) override {
        playbackVolume[e] = v;
        return true;
    }
    bool SetCaptureVolume(const std::string& e, long v) override {
        captureVolume[e] = v;
        return true;
    }
    bool SetPlaybackSwitch(const std::string& e, bool on) override {
        playbackSwitch[e] = on;
        return true;
    }
    bool SetCaptureSwitch(const std::string& e, bool on) override {
        captureSwitch[e] = on;
        return true;
    }
    bool SetCaptureItem(const std::string& e, int i) override {
        item[e] = i;
        return true;
    }
};

AlsaMixerElement Playback(std::string name, long max, bool sw = true) {
    AlsaMixerElement e;
    e.name = std::move(name);
    e.playbackVolume = true;
    e.playbackSwitch = sw;
    e.playbackMax = max;
    return e;
}

// The controls of the common USB codec in radio interfaces: "PCM" for the
// output, "Mic" with a monitor path and a capture path, and an automatic
// gain switch; no "Master", no "Capture".
std::vector<AlsaMixerElement> UsbCodec() {
    // One element with both a playback and a capture side. The mixer has to tell the monitor path
    // from the recording path although they share a name.
    AlsaMixerElement mic = Playback("Mic", 127);
    mic.captureVolume = true;
    mic.captureSwitch = true;
    mic.captureMax = 16;
    mic.channels = 1;
    AlsaMixerElement agc;
    agc.name = "Auto Gain Control";
    agc.playbackSwitch = true;
    return {Playback("PCM", 128), mic, agc};
}

TEST(AlsaMixer, UsbCodecGetsItsOutputAndMicrophoneAndKeepsTheMonitorMuted) {
    FakeAlsaControls controls(UsbCodec());
    AlsaMixer mixer(controls, "hw:1");
    ASSERT_TRUE(ApplyMixerSettings(On(kMixerSourceMicrophone, true), mixer));
    EXPECT_EQ(controls.openedCard, "hw:1");
    // With no "Master" the "PCM" control takes the master level, 255, which gives its maximum of
    // 128. The wave level of 50 would have given 25.
    EXPECT_EQ(controls.playbackVolume["PCM"], 128);  // playback master 255
    // 200 * 16 / 255 is 12.5, rounded down to 12.
    EXPECT_EQ(controls.captureVolume["Mic"], 200 * 16 / 255);
    EXPECT_TRUE(controls.playbackSwitch["PCM"]);
    EXPECT_TRUE(controls.captureSwitch["Mic"]);
    EXPECT_FALSE(controls.playbackSwitch["Mic"]);  // the received audio is not looped to the air
    EXPECT_EQ(controls.playbackSwitch.count("Auto Gain Control"), 0u);
    // Wave output and recording master have no control of their own on this card, so their bits
    // stay clear and the sliders below are disabled.
    EXPECT_EQ(MixerSuccessBits(), kMixerPlaybackMasterSet | kMixerSourceLineSet);
    const auto enabled = SoundDeviceParametersLogic::SliderStates(true, MixerSuccessBits());
    EXPECT_TRUE(enabled.masterOut);
    EXPECT_FALSE(enabled.waveOut);
    EXPECT_FALSE(enabled.masterIn);
    EXPECT_TRUE(enabled.source);
}

std::vector<AlsaMixerElement> OnboardCodec() {
    AlsaMixerElement capture;
    capture.name = "Capture";
    capture.captureVolume = true;
    capture.captureSwitch = true;
    capture.captureMax = 63;
    AlsaMixerElement source;
    source.name = "Capture Source";
    // The selector works by index in this list: "Line" is 1 and "Mic" is 0, which is the reverse
    // of the source numbers in MixerLevels.
    source.captureItems = {"Mic", "Line", "Stereo Mix"};
    AlsaMixerElement line = Playback("Line", 31);
    line.captureVolume = true;  // a boost of its own on the capture side
    line.captureMax = 3;
    AlsaMixerElement mic = Playback("Mic", 31);
    mic.captureVolume = true;
    mic.captureMax = 3;
    return {Playback("Master", 87),
            Playback("Headphone", 87),
            Playback("PCM", 255),
            line,
            mic,
            capture,
            source};
}

TEST(AlsaMixer, OnboardCodecSelectsLineInputThroughItsSourceSelector) {
    FakeAlsaControls controls(OnboardCodec());
    AlsaMixer mixer(controls, "");
    ASSERT_TRUE(ApplyMixerSettings(On(kMixerSourceLineIn, true), mixer));
    // An empty card name is replaced by "default".
    EXPECT_EQ(controls.openedCard, "default");
    EXPECT_EQ(controls.playbackVolume["Master"], 87);
    // Here "Master" exists, so "PCM" takes the wave level. Its range of 0..255 passes 50 through
    // unchanged.
    EXPECT_EQ(controls.playbackVolume["PCM"], 50);
    EXPECT_EQ(controls.captureVolume["Capture"], 100 * 63 / 255);
    // The source level goes to the chosen line's own capture control, 200 * 3 / 255 = 2, while the
    // recording master drives "Capture".
    EXPECT_EQ(controls.captureVolume["Line"], 200 * 3 / 255);
    EXPECT_EQ(controls.item["Capture Source"], 1);
    EXPECT_TRUE(controls.captureSwitch["Capture"]);
    // The chosen input's monitor path is muted along with the microphone's, so neither is heard on
    // the output.
    EXPECT_FALSE(controls.playbackSwitch["Line"]);
    EXPECT_FALSE(controls.playbackSwitch["Mic"]);
    EXPECT_EQ(controls.playbackSwitch.count("Headphone"), 0u);  // an output, left alone
    EXPECT_EQ(MixerSuccessBits(), kMixerAllSet);
}

TEST(SoundDeviceParametersLogic, AppliesOnFirstReadAndOnChangesOnlyThenOnClose) {
    std::vector<MixerLevels> applied;
    // The callback stands in for the mixer and keeps each set of levels it is given, in order.
    SoundDeviceParametersLogic logic([&](const MixerLevels& l) {
        applied.push_back(l);
        return true;
    });
    MixerLevels controls = On(1, true);
    EXPECT_TRUE(logic.ReadBack(controls));
    // Nothing has changed since the last call, so nothing is applied and the answer is false.
    EXPECT_FALSE(logic.ReadBack(controls));
    controls.waveVolume = 51;
    EXPECT_TRUE(logic.ReadBack(controls));
    controls.source = 0;
    EXPECT_TRUE(logic.ReadBack(controls));
    // Switching the volume control off counts as a change too and is passed on once.
    controls.volumeCtrl = false;
    EXPECT_TRUE(logic.ReadBack(controls));
    EXPECT_FALSE(logic.ReadBack(controls));
    const MixerLevels stored = logic.Close(controls);
    // Four calls of ReadBack() applied something, and Close() applies once more although the
    // levels are unchanged.
    EXPECT_EQ(applied.size(), 5u);
    EXPECT_TRUE(stored.SameLevels(controls));
    EXPECT_EQ(applied.back().waveVolume, 51);
    EXPECT_FALSE(applied.back().volumeCtrl);
}

TEST(SoundDeviceParametersLogic, SlidersShowTheMaximumAtTheTop) {
    for (int level : {0, 1, 127, 254, 255}) {
        const int position = SoundDeviceParametersLogic::SliderPosition(level);
        // The scale is reversed: position 0 stands for level 255 and position 255 for level 0.
        // Converting back must return the level it started from.
        EXPECT_EQ(position, 255 - level);
        EXPECT_EQ(SoundDeviceParametersLogic::LevelFromSlider(position), level);
    }
    // All success bits are set here, so the sliders are disabled by the switch alone.
    const auto off = SoundDeviceParametersLogic::SliderStates(false, kMixerAllSet);
    EXPECT_FALSE(off.masterOut || off.waveOut || off.masterIn || off.source);
}

}  // namespace
}  // namespace varkona
