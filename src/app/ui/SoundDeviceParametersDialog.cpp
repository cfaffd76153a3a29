/*
 * Shows the mixer levels, record source and card, and applies them while the dialog is open. A
 * timer and some clicks call ReadBack, which gathers the controls into a MixerLevels and passes it
 * to the logic object; the callback given to that object reaches the card through ApplyForFrame.
 * The sliders are then enabled according to the mixer's success bits, so that step has to follow
 * the read-back. Accepting and rejecting both end in done, which takes the final levels for
 * RunSoundDeviceParameters to store.
 */
#include "app/ui/SoundDeviceParametersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "app/MainFrameLogic.h"
#include "app/SoundDeviceSettings.h"
#include "audio/SoundEngine.h"
#include "audio/devices/SoundSystem.h"
#include "base/AppPaths.h"

namespace varkona {

namespace {

QSlider* LevelSlider(QWidget* parent, int level) {
    auto* s = new QSlider(Qt::Vertical, parent);
    s->setRange(0, kMixerLevelMax);
    // Positions count from the top (0) down and a position is 255 - level,
    // so the loudest setting is at the top.
    s->setInvertedAppearance(true);
    // Keys and wheel have to be inverted along with the appearance, or Page Up would move the
    // handle down. Level 200 sits at position 55; one Page Up takes it to 39, which is level 216.
    s->setInvertedControls(true);
    s->setValue(SoundDeviceParametersLogic::SliderPosition(level));
    s->setPageStep(16);
    s->setMinimumHeight(140);
    return s;
}

// Puts a caption above its slider and makes the slider the caption's buddy, so the shortcut letter
// moves the focus to it. Only the caption joins the follow list: the slider's own state depends on
// what the mixer can do and is set in UpdateEnabled.
QWidget* SliderColumn(QWidget* parent, const QString& label, QSlider* slider,
                      std::vector<QWidget*>& follow) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 0, 4, 0);
    auto* l = new QLabel(label, w);
    l->setAlignment(Qt::AlignHCenter);
    l->setBuddy(slider);
    v->addWidget(l);
    v->addWidget(slider, 1, Qt::AlignHCenter);
    follow.push_back(l);
    return w;
}

// The path is empty when the dump is switched off or there is no data directory.
std::filesystem::path ReportPath(const MainSettings& s) {
    if (!s.dumpMixer) {
        return {};
    }
    const auto dir = DataDir();
    return dir ? *dir / "mixerdmp.txt" : std::filesystem::path();
}

// Applies levels to the mixer of the card the levels name.
bool ApplyForFrame(MainFrameLogic& frame, const MixerLevels& levels) {
    SoundEngine& sound = frame.Sound();
    std::string input = sound.InputDeviceName();
    // The engine's own device name is used when the levels name the card it already has. Otherwise
    // the index is looked up in a fresh device list: with three inputs, 0 to 2 give a name, while
    // -1 or 3 gives an empty one.
    if (levels.mixerDevice != sound.InputDevice()) {
        const auto list = sound.Device().InputDevices();
        input =
            levels.mixerDevice >= 0 && static_cast<std::size_t>(levels.mixerDevice) < list.size()
                ? list[static_cast<std::size_t>(levels.mixerDevice)].name
                : std::string();
    }
    const auto mixer = MakeMixer(sound.Device(), input, sound.OutputDeviceName());
    return ApplyMixerSettings(levels, *mixer, ReportPath(frame.Settings()));
}

}  // namespace

SoundDeviceParametersDialog::SoundDeviceParametersDialog(const MixerLevels& initial,
                                                         const std::vector<std::string>& devices,
                                                         SoundDeviceParametersLogic::ApplyFn apply,
                                                         QWidget* parent)
    : QDialog(parent), logic_(std::move(apply)), initial_(initial), result_(initial) {
    setWindowTitle(tr("Sound Device Parameters"));
    auto* top = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    top->addLayout(groups);

    auto* playback = new QGroupBox(tr("Playback  (to TX)"), this);
    auto* playbackRow = new QHBoxLayout(playback);
    masterOut_ = LevelSlider(playback, initial.masterOutVolume);
    waveOut_ = LevelSlider(playback, initial.waveVolume);
    playbackRow->addWidget(SliderColumn(playback, tr("Master\n&Out"), masterOut_, followCheckBox_));
    playbackRow->addWidget(SliderColumn(playback, tr(" &Wave\nOut"), waveOut_, followCheckBox_));
    groups->addWidget(playback);

    auto* record = new QGroupBox(tr("Record  (from RX)"), this);
    auto* recordRow = new QHBoxLayout(record);
    masterIn_ = LevelSlider(record, initial.masterInVolume);
    sourceLevel_ = LevelSlider(record, initial.sourceVolume);
    recordRow->addWidget(SliderColumn(record, tr("Master\n&In"), masterIn_, followCheckBox_));
    recordRow->addWidget(
        SliderColumn(record, tr("&Record\nsource"), sourceLevel_, followCheckBox_));
    groups->addWidget(record);

    auto* sourceBox = new QGroupBox(tr("Record source"), this);
    auto* sourceCol = new QVBoxLayout(sourceBox);
    lineIn_ = new QRadioButton(tr("&Line In"), sourceBox);
    microphone_ = new QRadioButton(tr("Micro&phone"), sourceBox);
    (initial.source == kMixerSourceLineIn ? lineIn_ : microphone_)->setChecked(true);
    sourceCol->addWidget(lineIn_);
    sourceCol->addWidget(microphone_);
    sourceCol->addStretch(1);
    groups->addWidget(sourceBox);
    // The sliders are left out because UpdateEnabled sets each of them separately. They still go
    // grey with their group box, since Qt disables the children of a disabled widget.
    followCheckBox_.insert(followCheckBox_.end(),
                           {playback, record, sourceBox, lineIn_, microphone_});

    volumeCtrl_ = new QCheckBox(tr("&Volume control"), this);
    volumeCtrl_->setChecked(initial.volumeCtrl);
    top->addWidget(volumeCtrl_);
    auto* note = new QLabel(
        tr("Please uncheck this box if the volume control does not work properly."), this);
    note->setWordWrap(true);
    top->addWidget(note);

    // Why every slider is greyed out while the volume control is on.
    mixerProblem_ =
        new QLabel(tr("The mixer of this sound card could not be opened, or it has none of these "
                      "controls, so no level can be set here. Untick \"Volume control\" and use "
                      "\"Waterfall drive...\" again to set the levels in the desktop's mixer."),
                   this);
    mixerProblem_->setObjectName(QStringLiteral("mixerProblem"));
    mixerProblem_->setWordWrap(true);
    mixerProblem_->setStyleSheet(QStringLiteral("color: #b00000"));
    mixerProblem_->hide();
    top->addWidget(mixerProblem_);

    auto* deviceRow = new QHBoxLayout;
    auto* deviceLabel = new QLabel(tr("&Device"), this);
    device_ = new QComboBox(this);
    for (const auto& d : devices) {
        device_->addItem(QString::fromStdString(d));
    }
    // Rows are one ahead of device indices, so -1 selects row 0 and device 2 selects row 3. An
    // index past the end selects the last row, and the inner max keeps the upper bound from
    // dropping below the lower one when the list is empty.
    device_->setCurrentIndex(
        std::clamp(initial.mixerDevice + 1, 0, std::max(device_->count() - 1, 0)));
    deviceLabel->setBuddy(device_);
    deviceRow->addWidget(deviceLabel);
    deviceRow->addWidget(device_, 1);
    top->addLayout(deviceRow);

    auto* close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // These three controls act at once. The sliders and the device list have no connection of
    // their own, so a change there waits for the next timer tick.
    connect(volumeCtrl_, &QCheckBox::clicked, this, [this] { ReadBack(); });
    connect(lineIn_, &QRadioButton::clicked, this, [this] { ReadBack(); });
    connect(microphone_, &QRadioButton::clicked, this, [this] { ReadBack(); });
    timer_ = new QTimer(this);
    timer_->setInterval(SoundDeviceParametersLogic::kReadBackMs);
    connect(timer_, &QTimer::timeout, this, [this] { ReadBack(); });
    timer_->start();
    ReadBack();  // the first read always applies
}

MixerLevels SoundDeviceParametersDialog::Controls() const {
    // Starting from the initial levels keeps the value of any field that has no control here.
    MixerLevels l = initial_;
    l.masterOutVolume = SoundDeviceParametersLogic::LevelFromSlider(masterOut_->value());
    l.waveVolume = SoundDeviceParametersLogic::LevelFromSlider(waveOut_->value());
    l.masterInVolume = SoundDeviceParametersLogic::LevelFromSlider(masterIn_->value());
    l.sourceVolume = SoundDeviceParametersLogic::LevelFromSlider(sourceLevel_->value());
    l.source = lineIn_->isChecked() ? kMixerSourceLineIn : kMixerSourceMicrophone;
    l.volumeCtrl = volumeCtrl_->isChecked();
    // Undoes the one-row shift made when the list was filled: row 0 becomes -1 and row 3 becomes
    // device 2.
    l.mixerDevice = device_->currentIndex() - 1;
    return l;
}

void SoundDeviceParametersDialog::ReadBack() {
    logic_.ReadBack(Controls());
    UpdateEnabled();
}

void SoundDeviceParametersDialog::UpdateEnabled() {
    const bool on = volumeCtrl_->isChecked();
    const auto enabled = SoundDeviceParametersLogic::SliderStates(on, MixerSuccessBits());
    masterOut_->setEnabled(enabled.masterOut);
    waveOut_->setEnabled(enabled.waveOut);
    masterIn_->setEnabled(enabled.masterIn);
    sourceLevel_->setEnabled(enabled.source);
    // The order against the slider calls above does not matter. Qt remembers a slider that was
    // disabled by itself and keeps it so when its group box is enabled again.
    for (QWidget* w : followCheckBox_) {
        w->setEnabled(on);
    }
    // The message needs the box ticked and all four sliders unavailable. One working control is
    // enough to hide it, and with the box unticked grey sliders are expected.
    mixerProblem_->setVisible(on && !enabled.masterOut && !enabled.waveOut && !enabled.masterIn &&
                              !enabled.source);
}

// Runs for OK and for Escape alike, so there is no way to close that discards the changes. The
// timer stops first, so that no later tick follows the final Close, and the result is set before
// the base class ends the dialog and lets the caller go on.
void SoundDeviceParametersDialog::done(int result) {
    timer_->stop();
    result_ = logic_.Close(Controls());
    QDialog::done(result);
}

// Applies the saved levels without showing a dialog, and returns what applying them reported.
bool SetUpMixer(MainFrameLogic& frame) {
    return ApplyForFrame(frame, MixerLevelsFromSettings(frame.Settings()));
}

// The return value tells whether the dialog was used, not whether the mixer accepted the levels:
// it is false only when volume control is off and the caller did not insist. A given run function
// replaces exec, and its own result is ignored.
bool RunSoundDeviceParameters(MainFrameLogic& frame, QWidget* parent, bool always,
                              const std::function<bool(QDialog&)>& run) {
    MainSettings& settings = frame.Settings();
    if (!settings.volumeCtrl && !always) {
        return false;
    }
    SoundDeviceParametersDialog dlg(
        MixerLevelsFromSettings(settings), frame.Sound().InputChoices(),
        [&frame](const MixerLevels& l) { return ApplyForFrame(frame, l); }, parent);
    if (run) {
        run(dlg);
    } else {
        dlg.exec();
    }
    // Stored however the dialog ended, since there is no cancelled state to tell apart.
    StoreMixerLevels(settings, frame.Sound(), dlg.Result());
    return true;
}

}  // namespace varkona
