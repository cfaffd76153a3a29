/*
 * Turns a pointer column into a bin, tries to snap that bin onto a signal and hands the resulting
 * frequency to the host. Plain presses only stop seeking or do nothing; releases and drags do the
 * tuning, through Tune and Drag. Channels are 0 and 1, so 1 minus the primary is the other one.
 * OnTags must run before the plain handlers, since its result decides whether they are called.
 */
#include "spectrum/MouseTuning.h"

#include "spectrum/SnapSeek.h"

namespace varkona {

// A span gives the frequency first, then its bin. Without one only mirroring remains: on a view
// 1024 wide, column 768 is bin 256 in lower sideband.
int MouseTuning::BinAt(int column, int clientWidth) const {
    if (span_) {
        return FreqToBin(span_->ColumnToFreq(column), host_.SampleRate());
    }
    return host_.FreqMode() == FrequencyMode::LowerSideband ? clientWidth - column : column;
}

double MouseTuning::FrequencyAt(int column, int clientWidth) const {
    const int bin = BinAt(column, clientWidth);
    const double f = Snap(bin);
    // Nothing to snap onto: the column's own frequency, finer than a bin when
    // the view is zoomed in.
    if (span_ && f == bin * static_cast<double>(host_.SampleRate()) / 2048.0) {
        return span_->ColumnToFreq(column);
    }
    return f;
}

double MouseTuning::Snap(int bin) const {
    return SnapToSignal(
        history_, bin,
        {host_.SampleRate(), host_.Seeking(), host_.SnapOn(), host_.Pactor(), host_.Bpsk63()});
}

bool MouseTuning::OnTags(TagEvent event, int column, int y, int clientWidth, int clientHeight,
                         Mods mods) {
    BookmarkTable* table = host_.ShownBookmarks();
    int slot = -1;
    if (table != nullptr) {
        // The tags stand where the next repaint will put them.
        if (span_) {
            table->LayoutLabels(*span_);
        } else {
            table->LayoutLabels(host_.SampleRate(), host_.FreqMode(), clientWidth);
        }
        slot = table->AtLabel(column, y, clientHeight);
    }
    const bool transmitting = host_.SoundState() == SoundState::Transmit;
    // Passes slot -1 when no tag was hit. The frequency is the column's own, not snapped, with its
    // fraction dropped, and edits go ahead while transmitting too.
    auto edit = [&] {
        const double hz =
            span_ ? span_->ColumnToFreq(column)
                  : ColumnToFreq(column, host_.SampleRate(), host_.FreqMode(), clientWidth);
        host_.EditBookmark(slot, static_cast<int>(hz));
        return true;
    };
    switch (event) {
        case TagEvent::LeftDown:
            // Seeking stops on any left press, even one that neither a tag nor an edit takes.
            host_.StopSeekAndScan();
            if (mods.ctrl) {
                return edit();
            }
            if (!transmitting && slot >= 0) {
                host_.TuneToBookmark(slot, PrimaryChannel(), mods.shift);
                return true;
            }
            return false;
        case TagEvent::RightDown:
            return mods.ctrl ? edit() : false;
        case TagEvent::LeftUp:
        case TagEvent::Drag:
            // The left press has already tuned to the bookmark. Taking the release and drags over
            // the tag keeps the plain handlers from retuning to the pointer's column.
            return !transmitting && slot >= 0;
        case TagEvent::RightUp:
            // The other channel tunes on release, not on press. A Ctrl release is left alone
            // because its press already made the edit.
            if (!mods.ctrl && !transmitting && slot >= 0) {
                host_.TuneToBookmark(slot, 1 - PrimaryChannel(), mods.shift);
                return true;
            }
            return false;
    }
    return false;
}

bool MouseTuning::LeftDown(int, int, Mods) {
    host_.StopSeekAndScan();
    return false;
}

// Shared by both button releases. Ctrl holds back the tuning but the frequency is still noted as a
// click, which may add or move a bookmark. While transmitting nothing is noted.
bool MouseTuning::Tune(int channel, int column, int clientWidth, Mods mods) {
    const double f = FrequencyAt(column, clientWidth);
    if (host_.SoundState() != SoundState::Transmit) {
        if (!mods.ctrl) {
            host_.SetChannelFrequency(channel, f, TuneTarget::Both, mods.shift);
        }
        host_.NoteFrequency(static_cast<int>(f), false);
    } else if (host_.ImdMeasurement()) {
        // While measuring IMD the receive side may still be moved.
        host_.SetChannelFrequency(channel, f, TuneTarget::Receive, mods.shift);
    }
    return RepaintWanted();
}

bool MouseTuning::LeftUp(int column, int clientWidth, Mods mods) {
    return Tune(PrimaryChannel(), column, clientWidth, mods);
}

bool MouseTuning::Drag(int column, int clientWidth, bool left, bool right, Mods mods) {
    if (mods.ctrl || !(left || right)) {
        return false;
    }
    if (host_.SoundState() != SoundState::Transmit) {
        const double f = FrequencyAt(column, clientWidth);
        // With both buttons down the primary channel is the one dragged.
        const int channel = (right && !left) ? 1 - PrimaryChannel() : PrimaryChannel();
        host_.SetChannelFrequency(channel, f, TuneTarget::Both, false);
        // Noted as a drag: a bookmark nearby follows the pointer, but none is added along the way.
        host_.NoteFrequency(static_cast<int>(f), true);
    }
    return RepaintWanted();
}

bool MouseTuning::RightDown(int, int, Mods) {
    return false;
}

bool MouseTuning::RightUp(int column, int clientWidth, Mods mods) {
    if (mods.ctrl) {
        // Keeps a Ctrl edit from also tuning when the button comes up.
        return false;
    }
    return Tune(1 - PrimaryChannel(), column, clientWidth, mods);
}

bool MouseTuning::LeftDoubleClick(int column, int clientWidth, Mods mods) {
    if (host_.TxLocked()) {
        host_.UnlockTx();
    }
    return LeftDown(column, clientWidth, mods);
}

// Dual channel is switched on first, as the release that follows tunes the second channel.
bool MouseTuning::RightDoubleClick(int column, int clientWidth, Mods mods) {
    if (!host_.DualChannel()) {
        host_.SwitchDualOn();
    }
    if (host_.TxLocked()) {
        host_.UnlockTx();
    }
    return RightDown(column, clientWidth, mods);
}

}  // namespace varkona
