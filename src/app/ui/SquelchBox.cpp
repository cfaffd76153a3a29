/*
 * Shows the transmitting channel's signal quality beside the squelch threshold, on one common
 * scale. Moving the slider sends the threshold to the frame's commands at once, while a timer
 * reads the quality back from the modem. The timer runs only between the show and hide events, and
 * hiding also stores the position that the next box starts from.
 */
#include "app/ui/SquelchBox.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "app/FrameCommands.h"
#include "app/MainFrameLogic.h"
#include "modem/ModemEngine.h"

namespace varkona {

namespace {

// Shared by the bar and the slider, so a quality and a threshold of the same number mean the same
// level.
constexpr int kMaxQuality = 31;
constexpr int kPollMs = 200;
constexpr int kMarkWidth = 14;

}  // namespace

SquelchBox::SquelchBox(MainFrameLogic& logic, QWidget* parent)
    : QDialog(parent, Qt::Tool), logic_(logic) {
    setWindowTitle(tr("Threshold"));
    setAttribute(Qt::WA_DeleteOnClose);
    quality_ = new QProgressBar(this);
    quality_->setOrientation(Qt::Vertical);
    quality_->setRange(0, kMaxQuality);
    quality_->setValue(0);
    quality_->setTextVisible(false);
    quality_->setToolTip(tr("Signal quality of the transmitting channel"));
    slider_ = new QSlider(Qt::Vertical, this);
    slider_->setRange(0, kMaxQuality);
    // 0 at the top: the squelch opens when the quality bar reaches the handle.
    slider_->setInvertedAppearance(true);
    slider_->setInvertedControls(true);
    slider_->setTickPosition(QSlider::TicksBothSides);
    slider_->setTickInterval(4);
    // Set before valueChanged is connected, so opening the box does not send the threshold back as
    // a command. The slider holds the value to its range, which is why the label below is filled
    // from the slider.
    slider_->setValue(logic_.Modem().Settings().squelchThreshold);
    slider_->setToolTip(tr("Squelch threshold"));
    qualityText_ = new QLabel(this);
    thresholdText_ = new QLabel(this);
    ShowThreshold(slider_->value());
    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        logic_.Commands().SetSquelchThreshold(v);
        ShowThreshold(v);
    });
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Keeps the bar clear of the mark that paintEvent() draws at the left edge; child widgets
    // would cover it.
    row->addSpacing(kMarkWidth);
    row->addWidget(quality_);
    row->addWidget(slider_);
    column->addLayout(row, 1);
    column->addWidget(thresholdText_);
    column->addWidget(qualityText_);
    setMinimumHeight(200);

    auto& store = logic_.Store();
    const int left = store.ReadInt("Squelch Box", "Left", 0);
    const int top = store.ReadInt("Squelch Box", "Top", 0);
    // Both coordinates at 0 count as no stored position, and the window is then placed by default.
    // A stored 0 and 50 does move it.
    if (left != 0 || top != 0) {
        move(left, top);
    }
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &SquelchBox::Poll);
    Refresh();
}

SquelchBox::~SquelchBox() = default;

void SquelchBox::ShowThreshold(int value) {
    thresholdText_->setText(tr("Threshold %1").arg(value));
}

void SquelchBox::Refresh() {
    // The threshold can be moved only while the squelch is on. Polling here as well updates the
    // quality without waiting for the next tick.
    slider_->setEnabled(logic_.Modem().Settings().squelch);
    Poll();
}

void SquelchBox::Poll() {
    ModemEngine& m = logic_.Modem();
    // The transmitting channel may change with the swaps; read it afresh each time.
    const int quality = std::clamp(m.SignalQuality(m.TransmitChannel()), 0, kMaxQuality);
    quality_->setValue(quality);
    qualityText_->setText(tr("Quality %1").arg(quality));
    const bool swapped = m.TransmitSwapped();
    // The mark is repainted only when the swap state changes, not on each of the five polls a
    // second.
    if (swapped != swappedShown_) {
        swappedShown_ = swapped;
        update();
    }
}

void SquelchBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Which channel the bar shows: channel A's diamond or the swapped chevron.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const int x = 4;
    const int y = 6;
    QPolygon mark;
    // The swapped mark is blue with its point up; drawPolygon closes the three points into a
    // filled triangle. Otherwise the four points give a red diamond.
    if (swappedShown_) {
        mark << QPoint(x, y + 9) << QPoint(x + 4, y + 2) << QPoint(x + 8, y + 9);
        p.setBrush(QColor(0, 0, 127));
    } else {
        mark << QPoint(x + 4, y) << QPoint(x + 1, y + 5) << QPoint(x + 4, y + 10)
             << QPoint(x + 7, y + 5);
        p.setBrush(QColor(127, 0, 0));
    }
    p.drawPolygon(mark);
}

void SquelchBox::SavePosition() {
    auto& store = logic_.Store();
    store.WriteInt("Squelch Box", "Left", pos().x());
    store.WriteInt("Squelch Box", "Top", pos().y());
}

void SquelchBox::hideEvent(QHideEvent* event) {
    // Closed by its button, by Esc or by the command: remember where it was.
    SavePosition();
    // A hidden box does not poll the modem; showEvent() starts the timer again.
    poll_->stop();
    QDialog::hideEvent(event);
}

void SquelchBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    poll_->start();
}

}  // namespace varkona
