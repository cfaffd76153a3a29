/*
 * Draws the status bar and turns clicks on it into commands. Refresh() pulls the state through the
 * input function, has ComputeStatusPanes() turn it into one look per pane, and then sizes and
 * repaints the pane widgets. Painting works from those stored looks, except for the message pane,
 * which asks for the state again. A press on a pane goes to PanePressed(): the left button may run
 * an action and then refreshes the bar, the right one opens a menu built from the state of that
 * moment.
 */
#include "app/ui/CVarkonaStatusBar.h"
#include "app/ui/QtText.h"

#include <qdrawutil.h>
#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <QStyleOption>

#include <memory>

namespace varkona {

namespace {

constexpr int kBorder = 1;  // the raised or sunken edge of a pane
constexpr int kMargin = 3;  // between the edge and the text
// The chevron reaches lowest, with its base at y = 12, so 13 rows hold each of the glyphs;
// PaintPane() centres by this height whichever glyph it draws.
constexpr int kGlyphHeight = 13;

// PaneInk::Text leaves the switch and takes a palette colour, so it follows the desktop's theme;
// the other inks are fixed. Owner-drawn panes are filled with the button colour, hence ButtonText
// as its partner.
QColor InkColour(PaneInk ink, const QPalette& palette, bool ownerDrawn) {
    switch (ink) {
        case PaneInk::Text:
            break;
        case PaneInk::Grey:
            return {128, 128, 128};
        case PaneInk::Red:
            return {255, 0, 0};
        case PaneInk::DarkGreen:
            return {0, 128, 0};
        case PaneInk::DarkBlue:
            return {0, 0, 127};
        case PaneInk::DarkRed:
            return {127, 0, 0};
    }
    return palette.color(ownerDrawn ? QPalette::ButtonText : QPalette::WindowText);
}

// The glyphs left of the TX and RX texts, 9 x 13 pixels from `o`.
void DrawGlyph(QPainter& p, PaneGlyph glyph, const QColor& colour, QPoint o) {
    // The painter belongs to the caller: save and restore keep the brush, the missing pen and the
    // antialiasing from leaking into what is drawn next.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (glyph) {
        case PaneGlyph::None:
            break;
        case PaneGlyph::Padlock:
            p.fillRect(QRect(o + QPoint(0, 7), QSize(7, 5)), colour);  // body
            p.fillRect(QRect(o + QPoint(1, 3), QSize(1, 4)), colour);  // shackle posts
            p.fillRect(QRect(o + QPoint(5, 3), QSize(1, 4)), colour);
            p.fillRect(QRect(o + QPoint(1, 2), QSize(5, 1)), colour);  // top bar
            break;
        case PaneGlyph::Chevron:
            p.setRenderHint(QPainter::Antialiasing);
            p.drawPolygon(QPolygon({o + QPoint(0, 12), o + QPoint(4, 5), o + QPoint(8, 12)}));
            break;
        case PaneGlyph::Diamond:
            p.setRenderHint(QPainter::Antialiasing);
            p.drawPolygon(QPolygon(
                {o + QPoint(3, 0), o + QPoint(0, 5), o + QPoint(3, 10), o + QPoint(6, 5)}));
            break;
    }
    p.restore();
}

// One pane: paints what the bar says and hands presses to it.
class StatusPane final : public QWidget {
public:
    // The bar is the Qt parent as well, so it deletes the panes with itself and the reference
    // needs no null check.
    StatusPane(CVarkonaStatusBar& bar, int index) : QWidget(&bar), bar_(bar), index_(index) {
        setObjectName(QStringLiteral("StatusPane%1").arg(index));
        setSizePolicy(index == kPaneMessage ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                      QSizePolicy::Fixed);
    }

    // The width the pane's sample text asks for; a narrow window may squeeze
    // the pane below it rather than be held wide by the bar.
    void SetPreferredSize(int width, int height) {
        // Refresh() calls this for every pane each time it runs; only a real change of size may
        // trigger a new layout of the bar.
        if (width != preferred_.width() || height != preferred_.height()) {
            preferred_ = QSize(width, height);
            updateGeometry();
        }
    }
    QSize sizeHint() const override { return preferred_; }
    QSize minimumSizeHint() const override { return {0, preferred_.height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        bar_.PaintPane(index_, p, rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        bar_.PanePressed(index_, e->button(), e->globalPosition().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The press before it was the first click; this one is the second.
        bar_.PanePressed(index_, e->button(), e->globalPosition().toPoint());
    }

private:
    CVarkonaStatusBar& bar_;
    int index_;
    QSize preferred_{0, 0};
};

}  // namespace

CVarkonaStatusBar::CVarkonaStatusBar(std::function<StatusInputs()> inputs,
                                     std::function<void(int)> perform,
                                     std::function<void()> toggleImdHold, QWidget* parent)
    : QStatusBar(parent),
      inputs_(std::move(inputs)),
      perform_(std::move(perform)),
      toggleImdHold_(std::move(toggleImdHold)) {
    setObjectName(QStringLiteral("StatusBar"));
    for (int i = 0; i < kStatusPaneCount; ++i) {
        auto* pane = new StatusPane(*this, i);
        panes_[static_cast<std::size_t>(i)] = pane;
        // Permanent panes stay in place while a menu prompt shows: the
        // message pane shows the prompt instead of the contact.
        addPermanentWidget(pane, i == kPaneMessage ? 1 : 0);
    }
    // A prompt that comes or goes causes no Refresh(), so the message pane has to be repainted on
    // the signal.
    connect(this, &QStatusBar::messageChanged, panes_[kPaneMessage], qOverload<>(&QWidget::update));
    // Has to come last: Refresh() uses every entry of panes_.
    Refresh();
}

// Without an input function the bar shows a default-constructed state.
StatusInputs CVarkonaStatusBar::Inputs() const {
    return inputs_ ? inputs_() : StatusInputs{};
}

void CVarkonaStatusBar::Refresh() {
    const StatusInputs in = Inputs();
    looks_ = ComputeStatusPanes(in);
    const QFontMetrics fm(font());
    // The taller of text and glyph decides, each with the edges and 2 spare pixels. A font 16 high
    // gives 16 + 2 + 2 = 20; one 10 high would give 14, so the glyph's 13 + 2 + 2 = 17 wins.
    const int height = std::max(fm.height() + 2 * kBorder + 2, kGlyphHeight + 2 * kBorder + 2);
    for (int i = 0; i < kStatusPaneCount; ++i) {
        // panes_ holds plain QWidget pointers because StatusPane is known to this file alone; the
        // constructor puts nothing else in, so the cast holds.
        auto* pane = static_cast<StatusPane*>(panes_[static_cast<std::size_t>(i)]);
        const PaneLook& l = looks_[static_cast<std::size_t>(i)];
        // Measured on the sample, not the current text, so panes do not shift as their texts
        // change. A sample 40 wide with 10 extra gives 40 + 10 + 2 * (1 + 3) = 58. The message
        // pane asks for nothing and takes what is left through its stretch factor.
        const int w = i == kPaneMessage ? 0
                                        : fm.horizontalAdvance(Q(l.sample)) + l.extraWidth +
                                              2 * (kBorder + kMargin);
        pane->SetPreferredSize(w, height);
        pane->update();
    }
    lastImd_ = in.imd;
    lastSignalToNoise_ = in.signalToNoise;
    lastUtc_ = in.utc;
    UpdateToolTips();
}

void CVarkonaStatusBar::UpdateToolTips() {
    // In pane order: entry i goes to panes_[i], so a new pane needs its text at the same position.
    // The two readings are rounded to whole dB, which also keeps the tip from changing with every
    // small move.
    const QString tips[kStatusPaneCount] = {
        tr("The contact being logged (* while not saved)"),
        tr("Transmit: click to start sending"),
        tr("Receive: click to stop sending"),
        tr("Transmit on the other channel (two channels): click to swap"),
        tr("Signal-to-noise %1 dB, IMD %2 dB at the cursor\nClick to hold the IMD reading")
            .arg(lastSignalToNoise_, 0, 'f', 0)
            .arg(lastImd_, 0, 'f', 0),
        tr("Squelch: click to switch it on or off"),
        tr("Automatic frequency control: click to switch it on or off"),
        tr("Snap to the nearest signal: click to switch it on or off"),
        tr("Mode: click for BPSK31, click again for BPSK63"),
        lastUtc_ ? tr("Date (UTC)") : tr("Date"),
        lastUtc_ ? tr("Time (UTC)") : tr("Local time"),
    };
    const QString more = tr("\nRight-click for options");
    for (int i = 0; i < kStatusPaneCount; ++i) {
        const QString tip = tips[i] + more;
        QWidget* pane = panes_[static_cast<std::size_t>(i)];
        // Setting a tip sends the widget an event even if the text is the same, so unchanged tips
        // are left alone.
        if (pane->toolTip() != tip) {
            pane->setToolTip(tip);
        }
    }
}

void CVarkonaStatusBar::PaintPane(int index, QPainter& p, const QRect& r) const {
    const PaneLook& l = looks_[static_cast<std::size_t>(index)];
    const QPalette& pal = palette();
    if (index == kPaneMessage) {
        // Rebuilt on every paint, so a menu prompt leaves no trace once it ends.
        QString text = currentMessage();
        if (text.isEmpty()) {
            // Asks for the state anew instead of using looks_, so the contact is current even
            // between two refreshes.
            const StatusInputs in = Inputs();
            text = Q(MessagePaneText(in.call, in.name, in.qsoUnsaved));
        }
        const QRect area = r.adjusted(kMargin, 0, -kMargin, 0);
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
        return;
    }
    if (l.ownerDrawn) {
        p.fillRect(r, pal.button());
    }
    // The fourth argument means sunken: a checked pane stands out, an unchecked one is pressed in.
    qDrawShadePanel(&p, r, pal, !l.checked, kBorder);
    // extraWidth is the room left of the text for the glyph, the same amount Refresh() added to
    // the width. With 12 extra the text starts 1 + 3 + 12 = 16 pixels in.
    const int textLeft = r.left() + kBorder + kMargin + l.extraWidth;
    if (l.textVisible) {
        p.setPen(InkColour(l.ink, pal, l.ownerDrawn));
        p.drawText(QRect(textLeft, r.top(), r.right() - textLeft, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Q(l.text));
    }
    if (l.glyph != PaneGlyph::None) {
        // In a pane 20 high the glyph starts (20 - 13) / 2 = 3 pixels down.
        const QPoint origin(r.left() + kBorder + 2, r.top() + (r.height() - kGlyphHeight) / 2);
        DrawGlyph(p, l.glyph, InkColour(l.glyphInk, pal, true), origin);
    }
}

void CVarkonaStatusBar::PanePressed(int index, Qt::MouseButton button, const QPoint& globalPos) {
    if (button == Qt::RightButton) {
        ShowMenu(globalPos);
        return;
    }
    if (button != Qt::LeftButton) {
        return;
    }
    // Decided on the state at the moment of the click, not on the last refresh. The hold and the
    // command are tested separately, and command 0 means there is none.
    const PaneClick click = LeftClickAction(index, Inputs());
    if (click.toggleImdHold && toggleImdHold_) {
        toggleImdHold_();
    }
    if (click.command != 0 && perform_) {
        perform_(click.command);
    }
    // Shows the result at once instead of on the next timer tick.
    Refresh();
}

QMenu* CVarkonaStatusBar::BuildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const StatusMenuItem& item : StatusMenuItems(Inputs())) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(Q(item.text));
        a->setData(item.command);
        a->setCheckable(item.checkable);
        // setChecked() does not emit triggered(), so building the menu runs no command.
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
        // Copied because the list behind `item` is gone after the loop, while the lambda runs
        // later.
        const int command = item.command;
        connect(a, &QAction::triggered, this, [this, command] {
            if (perform_) {
                perform_(command);
            }
            Refresh();
        });
    }
    return menu;
}

void CVarkonaStatusBar::ShowMenu(const QPoint& globalPos) {
    // exec() returns once the menu has closed, so it can be deleted here; left to its parent,
    // every right click would add a menu that lives as long as the bar.
    std::unique_ptr<QMenu> menu(BuildMenu(this));
    menu->exec(globalPos);
}

void CVarkonaStatusBar::paintEvent(QPaintEvent*) {
    // The panes draw their own edges; the bar draws no frames around them.
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    // The base class's paintEvent() is left out on purpose of this: it would draw the prompt
    // itself, which the message pane already shows.
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
}

void CVarkonaStatusBar::mousePressEvent(QMouseEvent* event) {
    // Serves the bar's area outside the panes; a pane accepts its own presses, so the menu does
    // not open twice.
    if (event->button() == Qt::RightButton) {
        ShowMenu(event->globalPosition().toPoint());
        return;
    }
    QStatusBar::mousePressEvent(event);
}

void CVarkonaStatusBar::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    // Widths and height come from the font, so a new one needs a full refresh, not just a repaint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        Refresh();
    }
}

}  // namespace varkona
