#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QSlider;
class QTimer;

namespace varkona {

class MainFrameLogic;

// "Threshold": the transmitting channel's signal quality as a bar beside a
// slider that sets the squelch threshold, both also shown as numbers. The
// squelch opens when the quality reaches the threshold. A small window that stays open beside the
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
    QLabel* QualityLabel() const { return qualityText_; }
    QLabel* ThresholdLabel() const { return thresholdText_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Poll();
    void ShowThreshold(int value);
    void SavePosition();

    MainFrameLogic& logic_;
    QProgressBar* quality_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* qualityText_ = nullptr;
    QLabel* thresholdText_ = nullptr;
    QTimer* poll_ = nullptr;
    bool swappedShown_ = false;
};

}  // namespace varkona
