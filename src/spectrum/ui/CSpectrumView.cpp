/*
 * Shows a scrolling waterfall with its frequency scale and overlays, and passes mouse input on to
 * the tuning logic. AddLine writes each new row into an image used as a ring, where currentRow_ is
 * the newest row, and Render unrolls that ring on screen and layers the cursors, scale, labels and
 * scope over it. Rows, scale, overlays and mouse positions all take their column mapping from
 * CurrentSpan, so they agree with one another. Pixels already drawn keep the mapping they were
 * made with, which is why a change of span or zoom centre blackens the image.
 */
#include "spectrum/ui/CSpectrumView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <vector>

#include "spectrum/LevelHistory.h"
#include "spectrum/WaterfallRow.h"
#include "spectrum/ui/ScopeDrawing.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stands at file scope, ahead
// of varkona.
static void InitSpectrumResources() {
    Q_INIT_RESOURCE(spectrum);
}

namespace varkona {

namespace {

QPolygon ToPolygon(const std::vector<OverlayPoint>& pts) {
    QPolygon poly;
    for (const auto& p : pts) {
        poly << QPoint(p.x, p.y);
    }
    return poly;
}

QCursor MakeReplayCursor(qreal dpr) {
    QSvgRenderer svg(QStringLiteral(":/spectrum/icons/cursor-replay.svg"));
    // The pixmap is sized in device pixels and then tagged with the ratio, so the cursor stays 32
    // logical pixels wide but sharp: a ratio of 1.5 gives 48 pixels.
    const int size = static_cast<int>(32 * dpr);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p);
    p.end();
    pm.setDevicePixelRatio(dpr);
    return QCursor(pm, 2, 2);
}

// A small bookmark tag beside the arrow: Ctrl turns clicks into bookmark edits.
QCursor MakeBookmarkCursor() {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(0, 12), QPoint(3, 9), QPoint(6, 14), QPoint(8, 13),
                            QPoint(5, 8), QPoint(9, 8)}));
    QPolygon tag;
    for (const OverlayPoint& pt : BookmarkTagOutline(16, 6)) {
        tag << QPoint(pt.x, pt.y);
    }
    p.setPen(Qt::white);
    p.setBrush(QColor(168, 40, 40));
    p.drawPolygon(tag);
    p.end();
    return QCursor(pm, 0, 0);
}

}  // namespace

CSpectrumView::CSpectrumView(SpectrumHost& host, const LevelHistory& history,
                             const WaterfallPalette& palette, QWidget* parent)
    : QWidget(parent), host_(host), palette_(palette), history_(history), mouse_(host, history) {
    // The resources have to be registered before the icon renderers below load their ":/" paths.
    InitSpectrumResources();
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: no erase, no flicker
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, move events arrive only while a button is held, so mouseMoveEvent deals
    // with drags alone.
    setMouseTracking(false);
    setMinimumHeight(25);
    labelFont_ = font();
    labelFont_.setPixelSize(11);
    iconDual_ = new QSvgRenderer(QStringLiteral(":/spectrum/icons/tx-dual.svg"), this);
    iconLocked_ = new QSvgRenderer(QStringLiteral(":/spectrum/icons/tx-locked.svg"), this);
    iconSeek_ = new QSvgRenderer(QStringLiteral(":/spectrum/icons/tx-seek.svg"), this);
    iconImd_ = new QSvgRenderer(QStringLiteral(":/spectrum/icons/imd.svg"), this);
}

// The cursors are plain objects made on demand and are deleted here, where null is harmless; the
// icon renderers are children of this widget and Qt deletes them.
CSpectrumView::~CSpectrumView() {
    delete replayCursor_;
    delete bookmarkCursor_;
}

// Clears the history and restarts the ring. Before the first paint or line there is no image yet,
// and EnsureBitmaps will create a black one.
void CSpectrumView::ResetWaterfall() {
    if (!waterfall_.isNull()) {
        waterfall_.fill(Qt::black);
    }
    currentRow_ = 0;
    update();
}

// The colours arrive with red in the low byte. The marker is repacked as 0xffRRGGBB because it is
// written straight into image rows: 255 becomes 0xffff0000. Its top byte also keeps a black marker
// from being 0, which ComputeWaterfallRow takes as a request for the palette's red. Rows already
// drawn keep their old marker colour.
void CSpectrumView::SetScaleColours(int background, int text, int marker) {
    marker_ = 0xff000000u | (static_cast<std::uint32_t>(marker & 0xff) << 16) |
              (static_cast<std::uint32_t>((marker >> 8) & 0xff) << 8) |
              static_cast<std::uint32_t>((marker >> 16) & 0xff);
    background_ = QColor(background & 0xff, (background >> 8) & 0xff, (background >> 16) & 0xff);
    text_ = QColor(text & 0xff, (text >> 8) & 0xff, (text >> 16) & 0xff);
    update();
}

// Shift wins when both modifiers are held. Each cursor is built the first time it is needed and
// then reused.
void CSpectrumView::ChooseCursor(Qt::KeyboardModifiers mods) {
    if (mods & Qt::ShiftModifier) {
        if (replayCursor_ == nullptr) {
            replayCursor_ = new QCursor(MakeReplayCursor(devicePixelRatioF()));
        }
        setCursor(*replayCursor_);
    } else if (mods & Qt::ControlModifier) {
        if (bookmarkCursor_ == nullptr) {
            bookmarkCursor_ = new QCursor(MakeBookmarkCursor());
        }
        setCursor(*bookmarkCursor_);
    } else {
        unsetCursor();
    }
}

void CSpectrumView::SetSpan(SpanKind kind) {
    // Choosing a zoomed span again is not a repeat to ignore: it centres the view on the present
    // transmit frequency.
    if (kind == spanKind_ && kind != SpanKind::Zoom2 && kind != SpanKind::Zoom4) {
        return;
    }
    spanKind_ = kind;
    spanCentre_ = host_.TransmitFrequency();
    // Rows drawn at another span would no longer line up with the scale.
    ResetWaterfall();
}

// Built afresh on each call, so a change of width, sample rate or sideband takes effect at once.
// Only the zoom centre is remembered, in spanCentre_, so the view does not slide with every small
// retuning.
WaterfallSpan CSpectrumView::CurrentSpan() const {
    return WaterfallSpan::Make(spanKind_, host_.SampleRate(), std::max(width(), 1),
                               host_.FreqMode(), spanCentre_);
}

// Makes the image match the view, less the scale strip, and at least one pixel each way. It has to
// run before the image is drawn or written, as a resize does not adjust the image itself.
void CSpectrumView::EnsureBitmaps() {
    const int h = std::max(height() - kScaleHeight, 1);
    const int w = std::max(width(), 1);
    if (waterfall_.isNull()) {
        waterfall_ = QImage(w, h, QImage::Format_RGB32);
        waterfall_.fill(Qt::black);
        currentRow_ = 0;
    } else if (waterfall_.width() != w || waterfall_.height() != h) {
        // A new size keeps the history: the rows, newest first, stretched to
        // the new width; a lower view keeps the newest rows.
        QImage ordered(waterfall_.size(), QImage::Format_RGB32);
        const int oldH = waterfall_.height();
        for (int y = 0; y < oldH; ++y) {
            // Unrolls the ring: with 100 rows and currentRow_ at 97, old rows 97, 98, 99, 0, 1
            // become rows 0 to 4. Both images share size and format, so whole lines can be copied.
            std::memcpy(ordered.scanLine(y), waterfall_.constScanLine((currentRow_ + y) % oldH),
                        static_cast<std::size_t>(ordered.bytesPerLine()));
        }
        QImage next(w, h, QImage::Format_RGB32);
        next.fill(Qt::black);
        // Only the width is scaled; the height stays oldH so that each received line remains one
        // pixel row.
        const QImage scaled =
            ordered.scaled(w, oldH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // A taller view leaves the rows beyond the old history black.
        for (int y = 0; y < std::min(h, oldH); ++y) {
            std::memcpy(next.scanLine(y), scaled.constScanLine(y),
                        static_cast<std::size_t>(next.bytesPerLine()));
        }
        waterfall_ = std::move(next);
        // The copy starts with the newest row, so the ring begins again at 0.
        currentRow_ = 0;
    }
}

// Adds one row at the top of the waterfall. A null levels pointer asks for a separator row, and
// count is then not used.
void CSpectrumView::AddLine(const float* levels, int count) {
    EnsureBitmaps();
    if ((spanKind_ == SpanKind::Zoom2 || spanKind_ == SpanKind::Zoom4) &&
        !CurrentSpan().Shows(host_.TransmitFrequency())) {
        // The transmit frequency left the zoomed view: centre on it again.
        spanCentre_ = host_.TransmitFrequency();
        waterfall_.fill(Qt::black);
    }
    // Taken after the recentring above, so that the new row is drawn with the new centre.
    const WaterfallSpan span = CurrentSpan();
    const int w = waterfall_.width();
    int markerCount = 0;
    const double* markers = host_.Markers(markerCount);
    WaterfallRowInput in;
    in.separator = levels == nullptr;
    // A null marker list becomes an empty span, whatever count came with it.
    in.markers =
        std::span<const double>(markers, markers ? static_cast<std::size_t>(markerCount) : 0);
    in.sampleRate = host_.SampleRate();
    in.freqMode = host_.FreqMode();
    in.markerColour = marker_;
    in.span = &span;
    in.level = level_;
    if (levels != nullptr) {
        in.levelLine = std::span<const float>(levels, static_cast<std::size_t>(count));
    }
    // The index steps back before the write, so currentRow_ names the newest row afterwards and
    // the row overwritten is the oldest. In an image of 100 rows, 0 wraps to 99.
    --currentRow_;
    if (currentRow_ < 0) {
        currentRow_ = waterfall_.height() - 1;
    }
    // Format_RGB32 stores each pixel as a 32-bit 0xffRRGGBB value, the form ComputeWaterfallRow
    // writes, so the row can be filled in place.
    auto* row = reinterpret_cast<std::uint32_t*>(waterfall_.scanLine(currentRow_));
    ComputeWaterfallRow(palette_, in, std::span<std::uint32_t>(row, static_cast<std::size_t>(w)));
    ++rowsDrawn_;
    update();
}

// Accepts a null icon and draws nothing, which Render relies on when there is no transmit icon to
// show.
void CSpectrumView::DrawIcon(QPainter& p, QSvgRenderer* icon, int x, int y, int w, int h) {
    if (icon != nullptr && icon->isValid()) {
        icon->render(&p, QRectF(x, y, w, h));
    }
}

void CSpectrumView::DrawScale(QPainter& p) {
    p.fillRect(0, 0, width(), kScaleHeight, background_);
    const auto ticks = ComputeScale(CurrentSpan(), host_.FreqMode(), host_.BandStartKHz());
    p.setFont(labelFont_);
    for (const auto& t : ticks) {
        p.setPen(Qt::white);
        p.drawLine(t.x, t.top, t.x, 19);
        if (t.labelled) {
            p.setPen(text_);
            // The box is 100 pixels wide and starts 50 to the left of the tick, which centres the
            // label on it.
            p.drawText(QRect(t.x - 50, 0, 100, 12), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(t.label));
        }
    }
}

// Paints the whole view, back to front. The widget is marked as opaque, so Qt does not erase it
// first: the waterfall and the scale strip together have to cover it, and the order of the steps
// decides what hides what.
void CSpectrumView::Render(QPainter& p) {
    EnsureBitmaps();
    // Newest row at the top: the ring is shown in two bands.
    const int wh = waterfall_.height();
    // With 100 rows and currentRow_ at 97, this band shows rows 97 to 99 at the top and the next
    // one shows rows 0 to 96 beneath them. At 0 the first band is the whole image.
    p.drawImage(QPoint(0, kScaleHeight), waterfall_,
                QRect(0, currentRow_, waterfall_.width(), wh - currentRow_));
    if (currentRow_ > 0) {
        p.drawImage(QPoint(0, kScaleHeight + wh - currentRow_), waterfall_,
                    QRect(0, 0, waterfall_.width(), currentRow_));
    }

    OverlayInput oi;
    oi.frequencyA = host_.ChannelFrequency(0);
    oi.frequencyB = host_.ChannelFrequency(1);
    oi.transmitFrequency = host_.TransmitFrequency();
    oi.cursorsSwapped = host_.CursorsSwapped();
    oi.transmitSwapped = host_.TransmitSwapped();
    oi.dual = host_.DualChannel();
    oi.imd = host_.ImdMeasurement();
    oi.seeking = host_.Seeking();
    oi.scanning = host_.Scanning();
    oi.txLocked = host_.TxLocked();
    oi.sampleRate = host_.SampleRate();
    oi.freqMode = host_.FreqMode();
    oi.clientWidth = width();
    const WaterfallSpan span = CurrentSpan();
    // The overlay input only points at the local span, which therefore has to outlive the
    // ComputeOverlay call.
    oi.span = &span;
    const Overlay o = ComputeOverlay(oi);

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::white);
    if (o.primary.shape != CursorMark::Shape::None) {
        p.setBrush(QColor(168, 40, 40));
        p.drawPolygon(ToPolygon(o.primary.polygon));
    }
    if (o.secondary.shape != CursorMark::Shape::None) {
        p.setBrush(QColor(0, 0, 127));
        p.drawPolygon(ToPolygon(o.secondary.polygon));
    }
    p.setBrush(Qt::NoBrush);

    // Drawn after the cursor polygons, so the strip covers any part of them that reaches into it;
    // the icons that follow lie on top of both.
    DrawScale(p);

    p.setRenderHint(QPainter::Antialiasing, true);
    QSvgRenderer* icon = o.txIcon == TxIcon::Seeking  ? iconSeek_
                         : o.txIcon == TxIcon::Locked ? iconLocked_
                         : o.txIcon == TxIcon::Dual   ? iconDual_
                                                      : nullptr;
    DrawIcon(p, icon, o.txIconAt.x, o.txIconAt.y, 20, 20);
    if (o.imdIcon) {
        DrawIcon(p, iconImd_, o.imdIconAt.x, o.imdIconAt.y, 24, 20);
    }

    if (BookmarkTable* bookmarks = host_.ShownBookmarks()) {
        DrawBookmarks(p, *bookmarks);
    }
    DrawCallLabels(p);

    if (PhaseScope* scope = host_.WaterfallScope()) {
        DrawPhaseScope(p, *scope);
    }
}

void CSpectrumView::DrawBookmarks(QPainter& p, BookmarkTable& bookmarks) {
    // The slots' columns depend on the span, so they are laid out again before each drawing; this
    // is why the table is taken by non-const reference.
    bookmarks.LayoutLabels(CurrentSpan());
    const int y0 = BookmarkTagRow(height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(labelFont_);
    for (const BookmarkTable::Slot& b : bookmarks.Slots()) {
        // A negative number marks a slot with nothing to draw.
        if (b.number < 0) {
            continue;
        }
        p.setPen(Qt::white);
        p.setBrush(QColor(168, 40, 40));
        p.drawPolygon(ToPolygon(BookmarkTagOutline(b.column, y0)));
        p.setPen(text_);
        // The box runs from column - 5 to column + 5, so the number is centred on the bookmark's
        // column.
        p.drawText(QRect(b.column - 5, y0 + 1, 11, 15), Qt::AlignCenter, QString::number(b.number));
    }
    p.restore();
}

void CSpectrumView::DrawCallLabels(QPainter& p) {
    const auto labels = host_.CallLabels();
    if (labels.empty()) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(labelFont_);
    const QFontMetrics metrics(labelFont_);
    // Near the top of the waterfall, below the scale; a label that would run into the one
    // before it goes a line lower.
    const int top = std::min(height() - metrics.height() - 2, 20);
    const WaterfallSpan span = CurrentSpan();
    // Far enough left that the first label starts on the upper line.
    int previousEnd = -1000;
    int row = 0;
    for (const auto& [hz, call] : labels) {
        if (hz < std::min(span.lowHz(), span.highHz()) ||
            hz > std::max(span.lowHz(), span.highHz())) {
            continue;  // outside the span shown
        }
        const QString text = QString::fromStdString(call);
        const int x = span.FreqToColumn(hz);
        const int w = metrics.horizontalAdvance(text) + 4;
        // A label that would start less than two pixels after the rightmost edge so far switches
        // lines, otherwise it returns to the upper one. With labels 40 wide at columns 200, 230
        // and 245, the first ends at 219, the second starts at 210 and goes lower, and the third
        // starts at 225, before the second's end at 249, and switches back up.
        row = x - w / 2 < previousEnd + 2 ? (row + 1) % 2 : 0;
        const QRect box(x - w / 2, top + row * (metrics.height() + 1), w, metrics.height());
        p.fillRect(box, QColor(0, 0, 0, 160));
        p.setPen(QColor(255, 255, 160));
        p.drawText(box, Qt::AlignCenter, text);
        previousEnd = std::max(previousEnd, box.right());
    }
    p.restore();
}

// Draws the scope as a square in the bottom right corner, over the waterfall and its labels. The
// scope's radius is set here on each paint, as the square's side follows the view's height.
void CSpectrumView::DrawPhaseScope(QPainter& p, PhaseScope& scope) {
    const int w = width();
    const int h = height();
    const int side = PhaseScope::SquareSide(host_.PhaseScopeSize(), h);
    if (side < 3) {
        return;
    }
    const QRect square(w - side - 1, h - side - 1, side + 1, side + 1);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(square, Qt::black);
    // A faint frame keeps the square visible where the view beside the waterfall is black too.
    p.setPen(QColor(72, 72, 72));
    // A one-pixel pen outlines a rectangle one pixel beyond its width and height, so the rectangle
    // is reduced to keep the frame inside the square.
    p.drawRect(square.adjusted(0, 0, -1, -1));
    // For a side of 120 the square is 121 pixels across, the centre is at offset 60 and the radius
    // is 59, which keeps a circle of that radius just inside the frame.
    scope.SetRadius(side / 2 - 1);
    const QPoint centre = square.topLeft() + QPoint((side + 1) / 2, (side + 1) / 2);
    DrawScopePoints(p, scope, host_.CurrentMode(), centre);
    // Which channel the scope shows: the diamond of channel A's cursor, or the
    // chevron of the swapped transmit channel.
    p.setRenderHint(QPainter::Antialiasing, true);
    const int x = w - 12;
    const int y = h - 36;
    QPolygon mark;
    if (host_.TransmitSwapped()) {
        mark << QPoint(x, y + 9) << QPoint(x + 4, y + 2) << QPoint(x + 8, y + 9);
        p.setBrush(QColor(80, 120, 255));
    } else {
        mark << QPoint(x + 4, y) << QPoint(x + 1, y + 5) << QPoint(x + 4, y + 10)
             << QPoint(x + 7, y + 5);
        p.setBrush(QColor(230, 60, 60));
    }
    p.setPen(Qt::NoPen);
    p.drawPolygon(mark);
    p.setBrush(Qt::NoBrush);
}

void CSpectrumView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Render(p);
}

// Tells the host the new height. The image is not touched here; EnsureBitmaps adapts it at the
// next paint or line.
void CSpectrumView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QWidget* top = window();
    // A maximised window keeps the height too; only a minimised one says nothing.
    if (!(top->windowState() & Qt::WindowMinimized) && height() > 0) {
        host_.SpectrumHeightChanged(height());
    }
}

MouseTuning::Mods CSpectrumView::ModsOf(const QMouseEvent* e) const {
    return {(e->modifiers() & Qt::ShiftModifier) != 0, (e->modifiers() & Qt::ControlModifier) != 0};
}

// Offers a mouse event to the tags before anything else. True means that it was taken and a
// repaint is scheduled; the caller then has to stop, or the same click would also act on the
// waterfall beneath.
bool CSpectrumView::Tags(MouseTuning::TagEvent event, const QMouseEvent* e) {
    const int x = static_cast<int>(e->position().x());
    const int y = static_cast<int>(e->position().y());
    if (mouse_.OnTags(event, x, y, width(), height(), ModsOf(e))) {
        update();
        return true;
    }
    return false;
}

void CSpectrumView::mousePressEvent(QMouseEvent* e) {
    // The mouse logic receives bare column numbers, so each handler first gives it the mapping in
    // force at that moment.
    mouse_.SetSpan(CurrentSpan());
    const int x = static_cast<int>(e->position().x());
    using T = MouseTuning::TagEvent;
    if ((e->button() == Qt::LeftButton || e->button() == Qt::RightButton) &&
        Tags(e->button() == Qt::LeftButton ? T::LeftDown : T::RightDown, e)) {
        return;
    }
    if (e->button() == Qt::LeftButton) {
        mouse_.LeftDown(x, width(), ModsOf(e));
    } else if (e->button() == Qt::RightButton) {
        mouse_.RightDown(x, width(), ModsOf(e));
    }
}

void CSpectrumView::mouseReleaseEvent(QMouseEvent* e) {
    mouse_.SetSpan(CurrentSpan());
    const int x = static_cast<int>(e->position().x());
    using T = MouseTuning::TagEvent;
    if ((e->button() == Qt::LeftButton || e->button() == Qt::RightButton) &&
        Tags(e->button() == Qt::LeftButton ? T::LeftUp : T::RightUp, e)) {
        return;
    }
    // The release handlers report whether the picture changed, so a click without visible effect
    // costs no repaint.
    bool repaint = false;
    if (e->button() == Qt::LeftButton) {
        repaint = mouse_.LeftUp(x, width(), ModsOf(e));
    } else if (e->button() == Qt::RightButton) {
        repaint = mouse_.RightUp(x, width(), ModsOf(e));
    }
    if (repaint) {
        update();
    }
}

void CSpectrumView::mouseMoveEvent(QMouseEvent* e) {
    mouse_.SetSpan(CurrentSpan());
    if (Tags(MouseTuning::TagEvent::Drag, e)) {
        return;
    }
    // Qt keeps sending moves to the widget where the button went down, even from outside it, so
    // the column is held to the view. The inner max keeps the upper bound from falling below 0,
    // which std::clamp does not allow.
    const int x = std::clamp(static_cast<int>(e->position().x()), 0, std::max(width() - 1, 0));
    if (mouse_.Drag(x, width(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton,
                    ModsOf(e))) {
        update();
    }
}

// Qt sends this in place of the second press, so the mouse logic has already seen one full click,
// and another release follows.
void CSpectrumView::mouseDoubleClickEvent(QMouseEvent* e) {
    mouse_.SetSpan(CurrentSpan());
    const int x = static_cast<int>(e->position().x());
    if (e->button() == Qt::LeftButton) {
        mouse_.LeftDoubleClick(x, width(), ModsOf(e));
    } else if (e->button() == Qt::RightButton) {
        mouse_.RightDoubleClick(x, width(), ModsOf(e));
    }
    update();
}

// Passes typing on to keyTarget_. A copy of the event is sent before the focus moves, so the first
// character is not lost and later ones go there directly. Keys without text, such as the arrows,
// and all keys while no target is set, get the default handling.
void CSpectrumView::keyPressEvent(QKeyEvent* e) {
    if (keyTarget_ != nullptr && !e->text().isEmpty()) {
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                       static_cast<ushort>(e->count()));
        QApplication::sendEvent(keyTarget_, &copy);
        keyTarget_->setFocus();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace varkona
