#pragma once

#include <QDockWidget>

#include <cstdint>

#include "banddecoder/BandActivity.h"

class QCheckBox;
class QLabel;
class QTableWidget;

namespace varkona {

// The "Band activity" dock panel: one row per signal the band decoder hears - audio and dial
// frequency, mode, S/N, call sign, the last line of its text - with CQ callers highlighted and a
// "CQ only" filter. A click tunes channel A to the signal, a right click channel B, a double
// click channel A with a replay of the sound history there.
class BandActivityPanel : public QDockWidget {
    Q_OBJECT
public:
    enum Column { kAudio, kDial, kMode, kSnr, kCall, kText, kColumns };

    explicit BandActivityPanel(QWidget* parent = nullptr);

    // Shows the model's rows when they have changed since the last call.
    void Refresh(const BandActivity& activity);
    bool CqOnly() const;
    void SetCqOnly(bool on);
    // The table (for tests).
    QTableWidget* Table() const { return table_; }

signals:
    // channel: 0 = A, 1 = B.
    void TuneRequested(int channel, double hz);
    void ReplayRequested(double hz);
    // Shown or hidden (the frame starts and stops the decoder).
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double RowFrequency(int row) const;

    QTableWidget* table_;
    QCheckBox* cqOnly_;
    QLabel* summary_;
    std::uint64_t shown_ = UINT64_MAX;
    bool filterChanged_ = false;
};

}  // namespace varkona
