/*
 * Draws each scope point as a spoke from one shared centre, setting the pen for every point to the
 * colour PhaseScope picks for it and the mode.
 */
#include "spectrum/ui/ScopeDrawing.h"

#include <QColor>
#include <QPainter>

#include "spectrum/PhaseScope.h"

namespace varkona {

namespace {

QColor Colour(ScopeColour c) {
    switch (c) {
        case ScopeColour::Green:
            return {0, 255, 0};
        case ScopeColour::Yellow:
            return {255, 255, 0};
        case ScopeColour::Red:
            // Red shares the final return, which also covers values outside the enumerators.
            break;
    }
    return {255, 0, 0};
}

}  // namespace

void DrawScopePoints(QPainter& p, const PhaseScope& scope, ModemMode mode, QPoint centre) {
    for (const ScopePoint& pt : scope.Points()) {
        p.setPen(Colour(PhaseScope::ColourOf(mode, pt)));
        p.drawLine(centre, centre + QPoint(pt.x, pt.y));
    }
}

}  // namespace varkona
