/*
 * Opens the sound card dialog and the sound device parameters dialog on fake devices and fake
 * mixers. The first is checked by what accept() leaves in the frame's settings and sound engine.
 * The second is given a callback that runs ApplyMixerSettings() on a fake mixer, so its effect
 * shows both in the volumes that mixer recorded and in the dialog's Result(). Some checks need the
 * event loop to run for a while, because the parameters dialog picks up slider moves on a timer.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "app/MainFrameLogic.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/SoundCardDialog.h"
#include "app/ui/SoundDeviceParametersDialog.h"
#include "audio/SoundEngine.h"
#include "support/FakeSoundDevice.h"
#include "support/FrameHarness.h"
#include "support/MainWindowHarness.h"

namespace varkona {
namespace {

using test::FakeSoundDevice;

// Saves what the dialog looks like when VARKONA_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("VARKONA_SCREENSHOT_DIR")) {
        w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }
}

TEST(SoundCardDialogTest, ListsTheCardsByDescriptionAndKeepsTheChoiceByName) {
    test::FrameHarness h;
    FakeSoundDevice& device = h.device;
    // Descriptions and names are parallel lists: the same index means the same card.
    device.inputs = {"Built-in Audio Analog Stereo", "USB Audio CODEC Analog Stereo"};
    device.inputNames = {"alsa_input.pci-0000_00_1f.3.analog-stereo",
                         "alsa_input.usb-BurrBrown_USB_AUDIO_CODEC-00.analog-stereo"};
    device.outputs = {"Built-in Audio Analog Stereo", "USB Audio CODEC Analog Stereo"};
    device.outputNames = {"alsa_output.pci-0000_00_1f.3.analog-stereo",
                          "alsa_output.usb-BurrBrown_USB_AUDIO_CODEC-00.analog-stereo"};
    // Options are set before Open(), which builds the frame from the harness.
    h.options.audioClock = false;
    MainFrameLogic& frame = h.Open();
    // The id in the settings is stale (the cards came up the other way round):
    // the name decides what the dialog shows.
    frame.Sound().SetDevices(0, 0);
    // Id 0 alone would select list entry 1, as entry 0 is "Preferred soundcard". The names belong
    // to card 1, so entry 2 is expected in both lists.
    frame.Sound().SetDeviceNames(device.inputNames[1], device.outputNames[1]);

    SoundCardDialog dlg(frame);
    ASSERT_TRUE(dlg.HasDevices());
    auto boxes = dlg.findChildren<QComboBox*>();
    // Guards the two index accesses below, which take the input list as the first child and the
    // output list as the second.
    ASSERT_EQ(boxes.size(), 2);
    QComboBox* input = boxes[0];
    QComboBox* output = boxes[1];
    ASSERT_EQ(input->count(), 3);
    EXPECT_EQ(input->itemText(0).toStdString(), "Preferred soundcard");
    EXPECT_EQ(input->itemText(2).toStdString(), "USB Audio CODEC Analog Stereo");
    EXPECT_EQ(input->currentIndex(), 2);
    EXPECT_EQ(output->currentIndex(), 2);
    EXPECT_EQ(input->itemData(2, Qt::ToolTipRole).toString().toStdString(), device.inputNames[1]);
    // The rate is the working rate, and the dialog says why 48000 is not it.
    auto* hint = dlg.findChild<QLabel*>("RateHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains("48000 Hz are converted")) << hint->text().toStdString();
    dlg.show();
    Screenshot(dlg, "sound-card");

    input->setCurrentIndex(1);
    dlg.accept();
    // Entry 1 is stored as device 0, one less than its place in the list. The output list was not
    // touched and keeps its name.
    EXPECT_EQ(frame.Settings().mixerDevice.Get(), 0);
    EXPECT_EQ(frame.Settings().mixerDeviceName.Get(), device.inputNames[0]);
    EXPECT_EQ(frame.Settings().mixerDeviceOutName.Get(), device.outputNames[1]);
    EXPECT_EQ(frame.Sound().InputDeviceName(), device.inputNames[0]);
}

// With no output device (or no input) the dialog still opens from the menu
// and says inside it what is missing; the sample rate can still be set.
class SoundCardWindowTest : public test::MainWindowFixture {};

TEST_F(SoundCardWindowTest, OpensWithoutDevicesAndSaysWhatIsMissing) {
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        bool inputMissing;
        bool outputMissing;
    };
    const Case cases[] = {
        {"no output", {"hand"}, {}, false, true},
        {"no input", {}, {"Speakers"}, true, false},
        {"neither", {}, {}, true, true},
        {"both there", {"hand"}, {"Speakers"}, false, false},
    };
    int rate = 7000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use 8000, 9000, 10000 and 11000, so a rate left over from an earlier case
        // cannot pass the check at the end.
        rate += 1000;  // a new rate each time, so that taking it shows
        auto device = std::make_unique<FakeSoundDevice>();
        device->inputs = c.inputs;
        device->outputs = c.outputs;
        device->failPlayback = c.outputs.empty();
        bool shown = false;
        std::string missing;
        QStringList outputItems;
        OpenWindow(std::move(device), [&](QDialog& d) {
            auto* dlg = qobject_cast<SoundCardDialog*>(&d);
            // Only the sound card dialog is handled here; for another kind of dialog the hook
            // returns false.
            if (dlg == nullptr) {
                return false;
            }
            d.show();
            shown = d.isVisible();
            EXPECT_EQ(dlg->HasDevices(), !c.inputMissing && !c.outputMissing);
            // Null is accepted here: missing then stays empty, and the checks after Perform()
            // decide whether a message was due.
            if (dlg->MissingDevices() != nullptr) {
                EXPECT_TRUE(dlg->MissingDevices()->isVisible());
                missing = dlg->MissingDevices()->text().toStdString();
            }
            Screenshot(d, "sound-card-missing");
            auto* rateEdit = d.findChild<QLineEdit*>();
            EXPECT_NE(rateEdit, nullptr);
            // Tested again because EXPECT_NE carries on after a failure, and ASSERT_NE cannot be
            // used in a lambda that returns a value.
            if (rateEdit != nullptr) {
                rateEdit->setText(QString::number(rate));
            }
            dlg->accept();
            return true;
        });
        frame_->Perform(CommandId::SoundCard);
        EXPECT_TRUE(shown);
        // Compares presence with expectation, so a message that appears without cause fails just
        // like one that is absent.
        EXPECT_EQ(missing.find("No input devices found") != std::string::npos, c.inputMissing)
            << missing;
        EXPECT_EQ(missing.find("No output devices found") != std::string::npos, c.outputMissing)
            << missing;
        EXPECT_EQ(frame_->logic().Settings().soundSampleRate.Get(), rate);
        // The hook refers to locals of this pass, so the window is closed before they go out of
        // scope.
        CloseWindow();
    }
}

// A card whose mixer has a playback master and a microphone only (the common
// USB codec): the wave-output and recording-master sliders stay disabled.
class CodecMixer : public MixerBackend {
public:
    // Keeps the last level written for each control id. Reading an id that was never written gives
    // 0.
    std::map<int, long> volumes;
    int Open(int) override { return 0; }
    void Close() override {}
    // Control 1 receives the master output level. The empty line list leaves the wave-output
    // slider with nothing to control.
    std::optional<MixerDestination> Playback() override { return MixerDestination{1, 2, {}}; }
    std::optional<MixerDestination> Recording() override {
        return MixerDestination{2, 1, {{22, MixerLineKind::Microphone, 1}}};
    }
    std::optional<MixerVolumeRange> VolumeRange(int id) override {
        // Control 2 is the recording master; having no range is what disables its slider. Other
        // ids accept 0 to 255.
        return id == 2 ? std::nullopt : std::optional(MixerVolumeRange{0, 255});
    }
    bool SetVolume(int id, long v) override {
        volumes[id] = v;
        return true;
    }
    bool SetMute(int, bool) override { return true; }
    bool Select(int, int) override { return true; }
};

// Finds a slider through the label whose buddy it is. The text must match exactly, including "&",
// line breaks and leading spaces. Returns null if no label matches or its buddy is not a slider.
QSlider* SliderLabelled(QDialog& dlg, const QString& label) {
    for (auto* l : dlg.findChildren<QLabel*>()) {
        if (l->text() == label) {
            return qobject_cast<QSlider*>(l->buddy());
        }
    }
    return nullptr;
}

TEST(SoundDeviceParametersDialogTest, SlidersFollowWhatTheCardTookAndChangesApplyAtOnce) {
    // Declared before the dialog because the callback holds a reference to it and must be able to
    // use it as long as the dialog exists.
    CodecMixer mixer;
    MixerLevels initial;
    initial.volumeCtrl = true;
    initial.masterOutVolume = 100;
    initial.sourceVolume = 30;
    initial.mixerDevice = 0;  // the second entry
    SoundDeviceParametersDialog dlg(
        initial, {"Preferred soundcard", "USB Audio CODEC Analog Stereo"},
        [&](const MixerLevels& l) { return ApplyMixerSettings(l, mixer); });
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Sound Device Parameters");
    EXPECT_EQ(dlg.Logic().Applications(), 1);  // the first read applies
    EXPECT_EQ(mixer.volumes[1], 100);
    EXPECT_EQ(mixer.volumes[22], 30);

    QSlider* masterOut = SliderLabelled(dlg, "Master\n&Out");
    QSlider* waveOut = SliderLabelled(dlg, " &Wave\nOut");
    QSlider* masterIn = SliderLabelled(dlg, "Master\n&In");
    QSlider* source = SliderLabelled(dlg, "&Record\nsource");
    ASSERT_TRUE(masterOut && waveOut && masterIn && source);
    // The slider runs opposite to the level: level 100 stands at 155, and moving it to 55 below
    // asks for level 200.
    EXPECT_EQ(masterOut->value(), 255 - 100);
    EXPECT_TRUE(masterOut->isEnabled());
    EXPECT_FALSE(waveOut->isEnabled());   // the card has no wave-output line
    EXPECT_FALSE(masterIn->isEnabled());  // nor a recording master volume
    EXPECT_TRUE(source->isEnabled());
    dlg.show();
    Screenshot(dlg, "sound-device-parameters");

    masterOut->setValue(255 - 200);
    QTest::qWait(400);  // the 250 ms read-back
    EXPECT_EQ(mixer.volumes[1], 200);
    const int applied = dlg.Logic().Applications();
    // Long enough for another read-back to pass, so an unchanged count shows that reading equal
    // values does not apply them again.
    QTest::qWait(300);
    EXPECT_EQ(dlg.Logic().Applications(), applied);  // nothing changed, nothing applied

    auto* check = dlg.findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    // The box starts ticked because initial.volumeCtrl is true, so this click turns volume control
    // off.
    check->click();
    EXPECT_FALSE(masterOut->isEnabled());
    EXPECT_FALSE(source->isEnabled());
    for (auto* radio : dlg.findChildren<QRadioButton*>()) {
        EXPECT_FALSE(radio->isEnabled());
    }
    EXPECT_EQ(MixerSuccessBits(), kMixerAllSet);  // volume control off: every bit

    // setChecked() works although the radio buttons are now disabled, where a click would be
    // ignored.
    dlg.findChildren<QRadioButton*>()[0]->setChecked(true);  // line input
    // Follows the radio change directly, without waiting for a read-back, so closing has to
    // collect the current state of the controls itself.
    dlg.reject();  // however it closes, the values are kept
    EXPECT_EQ(dlg.Result().masterOutVolume, 200);
    EXPECT_EQ(dlg.Result().source, kMixerSourceLineIn);
    EXPECT_FALSE(dlg.Result().volumeCtrl);
    EXPECT_EQ(dlg.Result().mixerDevice, 0);
}

// A card whose mixer cannot be opened (the device is gone or busy).
class UnopenableMixer : public CodecMixer {
public:
    // The other calls still answer as in CodecMixer, so the failed open is the only difference
    // between the two mixers.
    int Open(int) override { return -19; }
};

TEST(SoundDeviceParametersDialogTest, SaysWhyWhenNoLevelCanBeSet) {
    struct Case {
        const char* name;
        bool opens;
        bool volumeCtrl;
        // True only when the mixer fails to open while volume control is on. With volume control
        // off, the same failure calls for no explanation.
        bool explained;
    };
    const Case cases[] = {
        {"mixer cannot be opened", false, true, true},
        {"mixer works", true, true, false},
        {"volume control off", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodecMixer working;
        UnopenableMixer broken;
        // Both mixers exist for the whole pass, so the reference stays valid whichever one is
        // chosen.
        MixerBackend& mixer = c.opens ? static_cast<MixerBackend&>(working) : broken;
        MixerLevels initial;
        initial.volumeCtrl = c.volumeCtrl;
        SoundDeviceParametersDialog dlg(
            initial, {"Preferred soundcard"},
            [&](const MixerLevels& l) { return ApplyMixerSettings(l, mixer); });
        auto* why = dlg.findChild<QLabel*>(QStringLiteral("mixerProblem"));
        ASSERT_NE(why, nullptr);
        // The dialog is not shown here, so isVisible() would be false in each case. isVisibleTo()
        // tells whether the label would appear along with the dialog.
        EXPECT_EQ(why->isVisibleTo(&dlg), c.explained);
        if (c.explained) {
            EXPECT_TRUE(why->text().contains("could not be opened"));
            // Ticking the volume control off takes the explanation away.
            dlg.findChild<QCheckBox*>()->click();
            EXPECT_FALSE(why->isVisibleTo(&dlg));
        }
        dlg.reject();
    }
}

}  // namespace
}  // namespace varkona
