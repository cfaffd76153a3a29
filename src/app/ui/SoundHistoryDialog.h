#pragma once

#include <QDialog>

class QSpinBox;
class QLineEdit;

namespace varkona {

class MainFrameLogic;

// "Sound history": how many seconds of received audio are kept for replay.
class SoundHistoryDialog : public QDialog {
    Q_OBJECT
public:
    SoundHistoryDialog(MainFrameLogic& frame, QWidget* parent = nullptr);
    void SetValue(int seconds);
    void accept() override;

private:
    MainFrameLogic& frame_;
    QLineEdit* seconds_ = nullptr;
};

}  // namespace varkona
