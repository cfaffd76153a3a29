#pragma once

#include "base/SoundState.h"
#include "modem/TuneTarget.h"
#include "spectrum/BookmarkTable.h"
#include "spectrum/LevelHistory.h"
#include "spectrum/PhaseScope.h"

#include <string>
#include <utility>
#include <vector>

namespace varkona {

// What the waterfall view reads from and asks of the program around it. The main
// window implements it; tests use a small fake.
class SpectrumHost {
public:
    virtual ~SpectrumHost() = default;

    virtual varkona::SoundState SoundState() const = 0;
    virtual bool ImdMeasurement() const = 0;
    virtual bool CursorsSwapped() const = 0;
    virtual bool TransmitSwapped() const = 0;
    virtual bool DualChannel() const = 0;
    virtual bool TxLocked() const = 0;
    virtual bool Pactor() const = 0;
    virtual bool Bpsk63() const = 0;
    virtual bool SnapOn() const = 0;
    virtual int SampleRate() const = 0;
    virtual FrequencyMode FreqMode() const = 0;
    virtual double ChannelFrequency(int channel) const = 0;
    virtual double TransmitFrequency() const = 0;
    virtual bool Seeking() const = 0;
    virtual bool Scanning() const = 0;

    // Tunes what `target` names on a channel; replay re-decodes the sound
    // history from there.
    virtual void SetChannelFrequency(int channel, double hz, TuneTarget target, bool replay) = 0;
    // Stops a running seek and any scan.
    virtual void StopSeekAndScan() = 0;
    virtual void UnlockTx() = 0;
    virtual void SwitchDualOn() = 0;
    // Bookkeeping of tuned frequencies (for bookmarks); fromDrag while dragging.
    virtual void NoteFrequency(int hz, bool fromDrag) = 0;

    // Read by the repaint; the defaults suit a bare view.
    virtual double BandStartKHz() const { return 0; }
    // Marker frequencies in Hz (0: none).
    virtual const double* Markers(int& count) const {
        count = 0;
        return nullptr;
    }
    // The view was resized to this height (not minimised or maximised).
    virtual void SpectrumHeightChanged(int) {}
    // The phase scope to draw in the bottom-right corner; null while it is hidden.
    // The repaint sets its radius from the square's size.
    virtual PhaseScope* WaterfallScope() { return nullptr; }
    // The scope square's side in pixels, and the modem mode its colours follow.
    virtual int PhaseScopeSize() const { return 60; }
    virtual ModemMode CurrentMode() const { return ModemMode::Bpsk31; }

    // Bookmarks: the table whose tags are drawn (null: none shown), and
    // what clicks on tags and Ctrl clicks ask for.
    virtual BookmarkTable* ShownBookmarks() { return nullptr; }
    // Tunes `channel` (receivers and transmit frequency) to the bookmark of `slot`.
    virtual void TuneToBookmark(int /*slot*/, int /*channel*/, bool /*replay*/) {}
    // Ctrl with a button: removes the bookmark of `slot`, or off a tag (-1)
    // adds or moves one at `hz`.
    virtual void EditBookmark(int /*slot*/, int /*hz*/) {}

    // Call signs to write at signals on the waterfall: (audio Hz, call), none by default.
    virtual std::vector<std::pair<double, std::string>> CallLabels() const { return {}; }
};

}  // namespace varkona
