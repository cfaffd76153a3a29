#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>

#include "spectrum/LevelHistory.h"
#include "spectrum/MouseTuning.h"
#include "spectrum/SnapSeek.h"
#include "spectrum/SpectrumAnalyser.h"
#include "spectrum/SpectrumHost.h"
#include "spectrum/SpectrumOverlay.h"
#include "spectrum/WaterfallPalette.h"

class QSvgRenderer;

namespace varkona {

// The waterfall pane: one new row per spectrum frame, newest at the top, under a
// 20-pixel frequency scale, with the channel cursors, marker dots and the transmit
// marker drawn over it. Mouse clicks and drags tune the channels.
class CSpectrumView : public QWidget {
    Q_OBJECT
public:
    // The level history is shared with whoever else measures signals (AFC, status bar).
    CSpectrumView(SpectrumHost& host, SpectrumAnalyser& analyser, LevelHistory& history,
                  const WaterfallPalette& palette, QWidget* parent = nullptr);
    ~CSpectrumView() override;

    LevelHistory& history() { return history_; }
    const LevelHistory& history() const { return history_; }
    Seeker& seeker() { return seeker_; }

    // The next repaint draws a transmit separator row instead of a spectrum line.
    void RequestSeparator();
    // Background and text colours of the scale (colour integers).
    void SetScaleColours(int background, int text);
    // Typed characters are passed on to this widget (the transmit view).
    void SetKeyTarget(QWidget* target) { keyTarget_ = target; }

    // Chooses the pointer shape for the modifier keys held (Shift: history replay).
    void ChooseCursor(Qt::KeyboardModifiers mods);

    // Composes the whole picture as a repaint does: adds a row when a frame waits,
    // steps a running seek and measures at the cursor.
    void Render(QPainter& painter);

    // Rows drawn since creation (for tests and benchmarks).
    int rowsDrawn() const { return rowsDrawn_; }
    // The newest waterfall row as shown (0xffRRGGBB per column).
    const QImage& waterfall() const { return waterfall_; }
    int currentRow() const { return currentRow_; }

    QSize sizeHint() const override { return {640, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EnsureBitmaps();
    void AddRow();
    void DrawScale(QPainter& p);
    void DrawPhaseScope(QPainter& p, PhaseScope& scope);
    void DrawIcon(QPainter& p, QSvgRenderer* icon, int x, int y, int w, int h);
    MouseTuning::Mods ModsOf(const QMouseEvent* event) const;

    SpectrumHost& host_;
    SpectrumAnalyser& analyser_;
    const WaterfallPalette& palette_;
    LevelHistory& history_;
    Seeker seeker_;
    MouseTuning mouse_;
    QImage waterfall_;
    int currentRow_ = 0;
    bool separator_ = false;
    int rowsDrawn_ = 0;
    QColor background_{0, 0, 0};
    QColor text_{255, 255, 255};
    QFont labelFont_;
    QWidget* keyTarget_ = nullptr;
    QSvgRenderer* iconDual_ = nullptr;
    QSvgRenderer* iconLocked_ = nullptr;
    QSvgRenderer* iconSeek_ = nullptr;
    QSvgRenderer* iconImd_ = nullptr;
    QCursor* replayCursor_ = nullptr;
};

}  // namespace varkona
