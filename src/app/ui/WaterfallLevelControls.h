#pragma once

#include <QWidget>

class QCheckBox;
class QSpinBox;

namespace varkona {

class MainFrameLogic;

// The waterfall's level controls beside it: "Auto" (the level follows the
// noise floor), the reference level drawn darkest and the range across the
// palette, both in dB. They forward to the frame, which keeps them in the
// settings; while Auto is on the reference shows the level in use.
class WaterfallLevelControls : public QWidget {
    Q_OBJECT
public:
    WaterfallLevelControls(MainFrameLogic& logic, QWidget* parent = nullptr);

    // Shows the reference in use (after each spectrum line while Auto is on).
    void Refresh();

    QCheckBox* autoBox() const { return auto_; }
    QSpinBox* referenceBox() const { return reference_; }
    QSpinBox* rangeBox() const { return range_; }

signals:
    // The mapping changed: the waterfall draws new rows with it.
    void changed();

private:
    MainFrameLogic& logic_;
    QCheckBox* auto_ = nullptr;
    QSpinBox* reference_ = nullptr;
    QSpinBox* range_ = nullptr;
};

}  // namespace varkona
