#pragma once

#include <QDockWidget>

#include <functional>

#include "spectrum/PhaseScope.h"

class QLabel;
class QProgressBar;

namespace varkona {

// The floating tuning-indicator bar: a round phase scope of the transmitting
// channel's last eight symbols and a signal-to-noise bar (0..60 dB), with a
// mark saying which channel transmits. Used instead of the waterfall's
// corner scope when "OldPhaseScope" is 1; its place is kept with the bars.
class TuningIndicatorBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kPoints = 8;

    // `modemMode` gives the mode the scope's colours follow; `transmitB`
    // whether channel B transmits.
    TuningIndicatorBar(std::function<ModemMode()> modemMode, std::function<bool()> transmitB,
                       QWidget* parent = nullptr);

    // One symbol of the transmitting channel (phase as a 32-bit angle).
    void AddPoint(std::int32_t packed, std::int32_t amplitude);
    void ClearPoints();
    // The signal-to-noise bar, dB (held to 0..60).
    void SetSignalToNoise(double db);
    int SignalToNoise() const;

    const PhaseScope& Scope() const { return scope_; }
    // The scope's drawing area (for tests: its pixels).
    QWidget* Circle() const { return circle_; }

private:
    void UpdateIndicators();

    std::function<ModemMode()> modemMode_;
    std::function<bool()> transmitB_;
    PhaseScope scope_{kPoints};
    QWidget* circle_ = nullptr;
    QProgressBar* snr_ = nullptr;
    QLabel* channelA_ = nullptr;
    QLabel* channelB_ = nullptr;
};

}  // namespace varkona
