#pragma once

#include <QStatusBar>

#include <array>
#include <functional>

#include "app/StatusBarPanes.h"

class QMenu;
class QPainter;

namespace varkona {

// The main window's status bar: the current contact, the TX and RX
// indicators with their glyphs, the swap, IMD, squelch, AFC and snap
// indicators, the mode, the date and the time. Most panes are buttons: a left
// click toggles what the pane shows, a right click anywhere on the bar opens
// a menu of the most used options. The frame calls Refresh() on every timer
// tick; the bar reads the state through the input source it was given.
class CVarkonaStatusBar : public QStatusBar {
    Q_OBJECT
public:
    // `inputs` supplies the state on every refresh, paint and click;
    // `perform` runs a command identifier as a menu item would;
    // `toggleImdHold` switches the IMD hold (the IMD pane's click).
    CVarkonaStatusBar(std::function<StatusInputs()> inputs, std::function<void(int)> perform,
                      std::function<void()> toggleImdHold, QWidget* parent = nullptr);

    // Re-reads the state: pane widths from the bar's font, texts, looks.
    void Refresh();

    // The IMD hold as the inputs say.
    bool ImdHold() const { return Inputs().imdHold; }

    // The pane widget at `index` (StatusPaneIndex) and what it shows now.
    QWidget* pane(int index) const { return panes_[static_cast<std::size_t>(index)]; }
    const PaneLook& look(int index) const { return looks_[static_cast<std::size_t>(index)]; }

    // The right-click menu for the current state, owned by the caller.
    QMenu* BuildMenu(QWidget* parent);

    // Draws one pane into `rect` of `painter` (the pane widgets' paint).
    void PaintPane(int index, QPainter& painter, const QRect& rect) const;
    // A button pressed on a pane (double clicks act as another click).
    void PanePressed(int index, Qt::MouseButton button, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    StatusInputs Inputs() const;
    void ShowMenu(const QPoint& globalPos);
    void UpdateToolTips();

    std::function<StatusInputs()> inputs_;
    std::function<void(int)> perform_;
    std::function<void()> toggleImdHold_;
    std::array<QWidget*, kStatusPaneCount> panes_{};
    StatusPanes looks_;
    double lastSignalToNoise_ = 0.0;
    double lastImd_ = 0.0;
    bool lastUtc_ = false;
};

}  // namespace varkona
