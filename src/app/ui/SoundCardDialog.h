#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace varkona {

class MainFrameLogic;

// "Sound card": input and output device and the sample rate (7000 to 12000 Hz).
class SoundCardDialog : public QDialog {
    Q_OBJECT
public:
    SoundCardDialog(MainFrameLogic& frame, QWidget* parent = nullptr);
    // False when the dialog closed at once because no device was found.
    bool HasDevices() const { return hasDevices_; }

    void accept() override;

private:
    MainFrameLogic& frame_;
    QComboBox* input_ = nullptr;
    QComboBox* output_ = nullptr;
    QLineEdit* rate_ = nullptr;
    bool hasDevices_ = true;
};

}  // namespace varkona
