#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "audio/SoundDeviceParametersLogic.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTimer;

namespace varkona {

class MainFrameLogic;

// "Sound Device Parameters": the four mixer levels as vertical sliders
// (maximum at the top), the recording source, the "Volume control" switch
// and the mixer device. Changes are applied while it is open (read back
// every 250 ms and on clicks) and once more when it closes.
class SoundDeviceParametersDialog : public QDialog {
    Q_OBJECT
public:
    // `devices`: the product names of the mixer devices in index order
    // (index -1, the preferred device, comes first).
    SoundDeviceParametersDialog(const MixerLevels& initial, const std::vector<std::string>& devices,
                                SoundDeviceParametersLogic::ApplyFn apply,
                                QWidget* parent = nullptr);

    // The values the controls show now.
    MixerLevels Controls() const;
    // The values to store, once the dialog has closed.
    const MixerLevels& Result() const { return result_; }
    const SoundDeviceParametersLogic& Logic() const { return logic_; }

    void done(int result) override;

private:
    void ReadBack();
    void UpdateEnabled();

    SoundDeviceParametersLogic logic_;
    MixerLevels initial_;
    MixerLevels result_;
    QSlider* masterOut_ = nullptr;
    QSlider* waveOut_ = nullptr;
    QSlider* masterIn_ = nullptr;
    QSlider* sourceLevel_ = nullptr;
    QRadioButton* lineIn_ = nullptr;
    QRadioButton* microphone_ = nullptr;
    QCheckBox* volumeCtrl_ = nullptr;
    QComboBox* device_ = nullptr;
    QLabel* mixerProblem_ = nullptr;
    std::vector<QWidget*> followCheckBox_;
    QTimer* timer_ = nullptr;
};

// For the window. Mixer set-up when the window is created, before capture
// starts: applies the level settings to the chosen card (nothing with
// "VolumeCtrl" off).
bool SetUpMixer(MainFrameLogic& frame);

// "Waterfall drive...": with "VolumeCtrl" on (or `always`, for the "Sound
// card levels..." item), runs the Sound Device Parameters dialog for the
// chosen card and stores its values; returns false with it off, when the
// caller starts the desktop's mixer instead. run: shows the dialog modally
// (QDialog::exec when empty).
bool RunSoundDeviceParameters(MainFrameLogic& frame, QWidget* parent, bool always = false,
                              const std::function<bool(QDialog&)>& run = {});

}  // namespace varkona
