#pragma once

#include <QDockWidget>

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "banddecoder/BandActivity.h"
#include "base/ModemMode.h"

class QCheckBox;
class QLabel;
class QTableWidget;

namespace varkona {

// The "Band activity" dock panel: one row per signal the band decoder hears - audio and dial
// frequency, mode, S/N, call sign, the last line of its text - with CQ callers highlighted and a
// "CQ only" filter. A click tunes channel A to the signal in the row's mode (and QPSK sense), a
// right click channel B, a double click channel A with a replay of the sound history there.
//
// Rows stay put while the pointer is over the list (new signals join at the bottom), and a
// signal no longer heard fades out in its place for a few refreshes before it goes.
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
    // Room for its filter line, the headings and about five rows: opening the
    // panel leaves the receive panes most of the window's height.
    QSize sizeHint() const override;
    // Whether a row shows a signal no longer heard (fading out).
    bool RowRetired(int row) const;
    // Colours another program asked for a call (a logger marking a station
    // worked before): its rows take the valid ones of the two. Two invalid
    // colours give the call its own colours back. The call is matched without
    // regard to case; at most kMaxHighlights calls are kept.
    void HighlightCall(const QString& call, const QColor& background, const QColor& foreground);
    static constexpr std::size_t kMaxHighlights = 1000;

    // Refreshes a retired row stays (at 300 ms each: about four seconds).
    static constexpr int kFadeRefreshes = 14;

    // The modem mode a row's mode text names ("BPSK63", "QPSK31i", "BPSK31?"), and whether
    // it is the inverted QPSK sense; nothing for a text that names no modem mode.
    struct RowMode {
        ModemMode mode = ModemMode::Bpsk31;
        bool inverted = false;
    };
    static std::optional<RowMode> ModeOfRow(const std::string& modeText);

    // The row colour of a CQ caller for a palette: a green (amber where the selection itself
    // is green) that reads on the palette's base and never looks like the selection.
    static QColor CqColour(const QPalette& palette);

signals:
    // A click chose this row's mode for channel A (sent before the tune or replay).
    void ModeRequested(varkona::ModemMode mode, bool inverted);
    // channel: 0 = A, 1 = B.
    void TuneRequested(int channel, double hz);
    void ReplayRequested(double hz);
    // Shown or hidden (the frame starts and stops the decoder).
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        BandActivity::Row row;
        bool retired = false;
        std::uint64_t retiredAt = 0;  // refresh count when it was last heard
    };

    double RowFrequency(int row) const;
    void RequestMode(int row);
    void Show();

    QTableWidget* table_;
    QCheckBox* cqOnly_;
    QLabel* summary_;
    std::uint64_t shown_ = UINT64_MAX;
    bool filterChanged_ = false;
    std::vector<Shown> rows_;
    struct Highlight {
        QColor background;
        QColor foreground;
    };
    std::map<QString, Highlight> highlights_;  // by upper-case call
    std::uint64_t refreshes_ = 0;
    bool pointerOver_ = false;
    bool heldOrder_ = false;  // the order shown was kept for the pointer
};

}  // namespace varkona
