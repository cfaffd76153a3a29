#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace varkona {

class MainFrameLogic;

// "Sound card": input and output device and the sample rate (7000 to 12000 Hz).
class SoundCardDialog : public QDialog {
    Q_OBJECT
public:
    SoundCardDialog(MainFrameLogic& frame, QWidget* parent = nullptr);
    // False when no input or no output device was found; the dialog then
    // says which are missing.
    bool HasDevices() const { return hasDevices_; }
    // What is missing, or null when every kind of device was found.
    QLabel* MissingDevices() const { return missing_; }

    void accept() override;

private:
    MainFrameLogic& frame_;
    QComboBox* input_ = nullptr;
    QComboBox* output_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QLabel* missing_ = nullptr;
    bool hasDevices_ = true;
};

}  // namespace varkona
