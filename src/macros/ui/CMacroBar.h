#pragma once

#include <QToolBar>

#include <array>

#include "macros/MacroSet.h"

class QPushButton;

namespace varkona {

// The macro bar: twelve buttons in groups of four showing the macro labels,
// and the "^" toggle. Ctrl mode (the Ctrl set) is on when exactly one of the
// Ctrl key and the toggle is down.
class CMacroBar : public QToolBar {
    Q_OBJECT
public:
    CMacroBar(const MacroSet& set, QWidget* parent = nullptr);
    ~CMacroBar() override;

    bool CtrlMode() const;
    // Shows the labels of the set in use.
    void Refresh();
    // Whether each button shows its key before the label ("F2 CQ"); on by default.
    void SetShowKeys(bool show);

    QPushButton* button(int key) const { return buttons_[static_cast<std::size_t>(key - 1)]; }
    QPushButton* ctrlToggle() const { return toggle_; }

signals:
    // Left click: run the macro; right click: edit it.
    void runMacro(bool ctrl, int key);
    void editMacro(bool ctrl, int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const MacroSet& set_;
    std::array<QPushButton*, MacroSet::kKeys> buttons_{};
    QPushButton* toggle_ = nullptr;
    bool ctrlDown_ = false;
    bool showKeys_ = true;
};

}  // namespace varkona
