#pragma once

#include "spectrum/LevelHistory.h"
#include "spectrum/SpectrumHost.h"
#include "spectrum/WaterfallSpan.h"

#include <optional>

namespace varkona {

// Turns mouse events on the waterfall into tuning: the left button tunes the primary
// cursor's channel, the right button the other one, dragging follows the pointer,
// clicks snap onto nearby signals and Shift asks for a replay of the sound history.
class MouseTuning {
public:
    struct Mods {
        bool shift = false;
        bool ctrl = false;
    };

    MouseTuning(SpectrumHost& host, const LevelHistory& history) : host_(host), history_(history) {}

    // Each returns true when the view should repaint now.
    bool LeftDown(int column, int clientWidth, Mods mods);
    bool LeftUp(int column, int clientWidth, Mods mods);
    bool Drag(int column, int clientWidth, bool left, bool right, Mods mods);
    bool RightDown(int column, int clientWidth, Mods mods);
    bool RightUp(int column, int clientWidth, Mods mods);
    bool LeftDoubleClick(int column, int clientWidth, Mods mods);
    bool RightDoubleClick(int column, int clientWidth, Mods mods);

    // Bookmark tags and Ctrl edits, asked before the plain handler of the
    // same event: true when the event was taken by a tag or an edit (the
    // plain handler is then skipped). `y` and `clientHeight` place the tag row.
    enum class TagEvent { LeftDown, LeftUp, RightDown, RightUp, Drag };
    bool OnTags(TagEvent event, int column, int y, int clientWidth, int clientHeight, Mods mods);

    // The bin under a column, mirrored when the display is.
    int BinAt(int column, int clientWidth) const;
    int PrimaryChannel() const { return host_.CursorsSwapped() ? 1 : 0; }

    // The span the view shows; without one a column is a bin.
    void SetSpan(const WaterfallSpan& span) { span_ = span; }
    // The frequency a click at a column tunes to: the signal snapped onto, or
    // the column's own frequency.
    double FrequencyAt(int column, int clientWidth) const;

private:
    double Snap(int bin) const;
    bool Tune(int channel, int column, int clientWidth, Mods mods);
    bool RepaintWanted() const { return host_.SoundState() != SoundState::Receive; }

    SpectrumHost& host_;
    const LevelHistory& history_;
    std::optional<WaterfallSpan> span_;
};

}  // namespace varkona
