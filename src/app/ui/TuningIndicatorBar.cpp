/*
 * Draws the phase scope, the signal-to-noise bar and the transmit mark in one floating window.
 * Symbols and the noise figure are pushed in by the caller, and each new symbol asks for a repaint
 * of the circle. The scope's mode and the transmitting channel are pulled through callbacks
 * instead, the mode at each paint and the channel every 200 ms.
 */
#include "app/ui/TuningIndicatorBar.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "spectrum/ui/ScopeDrawing.h"

namespace varkona {

namespace {

// The round scope: a black disc on the button face, a line per symbol.
class ScopeCircle : public QWidget {
public:
    // Holds a reference to the bar's own scope, so points added there appear at the next paint
    // without being passed on.
    ScopeCircle(PhaseScope& scope, std::function<ModemMode()> mode, QWidget* parent)
        : QWidget(parent), scope_(scope), mode_(std::move(mode)) {
        setMinimumSize(80, 80);
        setObjectName(QStringLiteral("Circle"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        int d = std::min(width(), height());
        // An odd diameter gives the disc a true middle pixel. At 80 by 80, d becomes 79, the scope
        // radius 38 and the centre (39, 39), so the lines end inside the disc's edge. Below 3 the
        // radius would fall under 0, hence the early return.
        if (d % 2 == 0) {
            --d;
        }
        if (d < 3) {
            return;
        }
        scope_.SetRadius(d / 2 - 1);
        const QRect disc((width() - d) / 2, (height() - d) / 2, d, d);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(disc);
        p.setRenderHint(QPainter::Antialiasing, false);
        const QPoint centre = disc.topLeft() + QPoint(d / 2, d / 2);
        DrawScopePoints(p, scope_, mode_ ? mode_() : ModemMode::Bpsk31, centre);
    }

private:
    PhaseScope& scope_;
    std::function<ModemMode()> mode_;
};

}  // namespace

TuningIndicatorBar::TuningIndicatorBar(std::function<ModemMode()> modemMode,
                                       std::function<bool()> transmitB, QWidget* parent)
    : QDockWidget(tr("Tuning indicator"), parent),
      modemMode_(std::move(modemMode)),
      transmitB_(std::move(transmitB)) {
    setObjectName(QStringLiteral("TuningIndicatorBar"));
    setAllowedAreas(Qt::NoDockWidgetArea);  // it floats, as it always has
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    scope_.SetRadius(38);  // until the first paint measures the circle
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(6, 6, 6, 6);
    // The member is passed, not the parameter, which was already moved from in the initializer
    // list.
    circle_ = new ScopeCircle(scope_, modemMode_, body);
    grid->addWidget(new QLabel(tr("Phase"), body), 0, 0, Qt::AlignHCenter);
    grid->addWidget(circle_, 1, 0, 4, 1);
    grid->addWidget(new QLabel(tr("S/N, dB"), body), 0, 1, 1, 2, Qt::AlignHCenter);
    snr_ = new QProgressBar(body);
    snr_->setObjectName(QStringLiteral("snr"));
    snr_->setOrientation(Qt::Vertical);
    snr_->setRange(0, 60);
    snr_->setValue(0);
    snr_->setTextVisible(false);
    grid->addWidget(snr_, 1, 1, 4, 1);
    // The dashes are tick marks, not minus signs, as the bar runs from 0 to 60. The last label is
    // aligned to the bottom to meet the bar's zero end.
    const char* labels[] = {"- 60", "- 40", "- 20", "-  0"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), body), 1 + i, 2,
                        i == 3 ? Qt::AlignBottom : Qt::AlignTop);
    }
    auto* marks = new QHBoxLayout;
    channelA_ = new QLabel(tr("TX A"), body);
    channelB_ = new QLabel(tr("TX B"), body);
    channelA_->setStyleSheet(QStringLiteral("color: rgb(230, 60, 60); font-weight: bold;"));
    channelB_->setStyleSheet(QStringLiteral("color: rgb(80, 120, 255); font-weight: bold;"));
    marks->addWidget(channelA_);
    marks->addWidget(channelB_);
    grid->addLayout(marks, 5, 0, 1, 3);
    setWidget(body);
    auto* timer = new QTimer(this);
    timer->setInterval(200);
    connect(timer, &QTimer::timeout, this, &TuningIndicatorBar::UpdateIndicators);
    timer->start();
    // Without this first call both channel marks would show until the timer's first tick.
    UpdateIndicators();
}

void TuningIndicatorBar::AddPoint(std::int32_t packed, std::int32_t amplitude) {
    // Storing comes first, then update() only queues a paint, so several symbols arriving together
    // can share one repaint.
    scope_.Add(packed, amplitude);
    circle_->update();
}

void TuningIndicatorBar::ClearPoints() {
    scope_.Clear();
    circle_->update();
}

void TuningIndicatorBar::SetSignalToNoise(double db) {
    // NaN and infinities show as 0, since they cannot be rounded to a bar position. Finite values
    // are clamped, then rounded: 17.6 gives 18, 72.5 gives 60 and -3 gives 0. SignalToNoise()
    // returns this rounded value.
    const double v = std::isfinite(db) ? std::clamp(db, 0.0, 60.0) : 0.0;
    snr_->setValue(static_cast<int>(std::lround(v)));
}

int TuningIndicatorBar::SignalToNoise() const {
    return snr_->value();
}

void TuningIndicatorBar::UpdateIndicators() {
    // With no callback set, channel A is marked as transmitting.
    const bool b = transmitB_ && transmitB_();
    channelA_->setVisible(!b);
    channelB_->setVisible(b);
}

}  // namespace varkona
