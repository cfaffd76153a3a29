#pragma once

#include <QDialog>

#include <functional>

class QProgressBar;
class QSlider;
class QTimer;

namespace varkona {

class MainFrameLogic;

// "Threshold": the transmitting channel's signal quality as a bar beside a
// slider that sets the squelch threshold. The squelch opens when the bar
// reaches the slider's height. A small window that stays open beside the
// main window and remembers where it was.
class SquelchBox : public QDialog {
    Q_OBJECT
public:
    SquelchBox(MainFrameLogic& logic, QWidget* parent = nullptr);
    ~SquelchBox() override;

    // The squelch switch or the mode changed: the slider follows.
    void Refresh();

    QProgressBar* QualityBar() const { return quality_; }
    QSlider* ThresholdSlider() const { return slider_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Poll();
    void SavePosition();

    MainFrameLogic& logic_;
    QProgressBar* quality_ = nullptr;
    QSlider* slider_ = nullptr;
    QTimer* poll_ = nullptr;
    bool swappedShown_ = false;
};

}  // namespace varkona
