#pragma once

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>

#include "spectrum/LevelHistory.h"
#include "spectrum/MouseTuning.h"
#include "spectrum/SpectrumHost.h"
#include "spectrum/SpectrumOverlay.h"
#include "spectrum/WaterfallLevel.h"
#include "spectrum/WaterfallPalette.h"
#include "spectrum/WaterfallSpan.h"

class QSvgRenderer;

namespace varkona {

// The waterfall pane: one new row per spectrum frame, newest at the top, under a
// 20-pixel frequency scale, with the channel cursors, marker dots and the transmit
// marker drawn over it. Mouse clicks and drags tune the channels.
class CSpectrumView : public QWidget {
    Q_OBJECT
public:
    // The level history is the frame's; clicks read it to snap onto signals.
    CSpectrumView(SpectrumHost& host, const LevelHistory& history, const WaterfallPalette& palette,
                  QWidget* parent = nullptr);
    ~CSpectrumView() override;

    const LevelHistory& history() const { return history_; }

    // Adds one row at the top: a spectrum line of `count` levels (0..1 per
    // bin, column = bin), or a transmit separator when `levels` is null.
    void AddLine(const float* levels, int count);
    // Starts a black waterfall.
    void ResetWaterfall();
    // Background and text colours of the scale and the markers' colour
    // (colour integers: red + 256 green + 65536 blue).
    void SetScaleColours(int background, int text, int marker = 0x0000FF);
    // How levels become colours (the frame's); null: the fixed mapping.
    void SetLevel(const WaterfallLevel* level) { level_ = level; }
    // Typed characters are passed on to this widget (the transmit view).
    void SetKeyTarget(QWidget* target) { keyTarget_ = target; }

    // What the waterfall shows across its width. A zoomed span centres on the
    // transmit frequency now and follows it when it leaves the view.
    void SetSpan(SpanKind kind);
    SpanKind spanKind() const { return spanKind_; }
    // The column mapping in use at the view's present width.
    WaterfallSpan CurrentSpan() const;

    // Chooses the pointer shape for the modifier keys held (Shift: history
    // replay, Ctrl: bookmark edit).
    void ChooseCursor(Qt::KeyboardModifiers mods);

    // Composes the whole picture as a repaint does. Painting changes nothing
    // but the picture.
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
    void DrawScale(QPainter& p);
    void DrawPhaseScope(QPainter& p, PhaseScope& scope);
    void DrawBookmarks(QPainter& p, BookmarkTable& bookmarks);
    void DrawCallLabels(QPainter& p);
    // Offers a mouse event to the bookmark tags first; true when taken.
    bool Tags(MouseTuning::TagEvent event, const QMouseEvent* e);
    void DrawIcon(QPainter& p, QSvgRenderer* icon, int x, int y, int w, int h);
    MouseTuning::Mods ModsOf(const QMouseEvent* event) const;

    SpectrumHost& host_;
    const WaterfallPalette& palette_;
    const LevelHistory& history_;
    MouseTuning mouse_;
    QImage waterfall_;
    int currentRow_ = 0;
    int rowsDrawn_ = 0;
    QColor background_{0, 0, 0};
    QColor text_{255, 255, 255};
    std::uint32_t marker_ = 0xffff0000u;
    const WaterfallLevel* level_ = nullptr;
    QFont labelFont_;
    QWidget* keyTarget_ = nullptr;
    QSvgRenderer* iconDual_ = nullptr;
    QSvgRenderer* iconLocked_ = nullptr;
    QSvgRenderer* iconSeek_ = nullptr;
    QSvgRenderer* iconImd_ = nullptr;
    QCursor* replayCursor_ = nullptr;
    QCursor* bookmarkCursor_ = nullptr;
    SpanKind spanKind_ = SpanKind::Full;
    double spanCentre_ = 1000;
};

}  // namespace varkona
