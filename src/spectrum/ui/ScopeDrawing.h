#pragma once

#include <QPoint>

#include "base/ModemMode.h"

class QPainter;

namespace varkona {

class PhaseScope;

// Draws the phase scope's symbols as lines from `centre`, each in the colour
// the scope gives it for `mode`. The waterfall's corner scope and the
// floating tuning indicator both draw with this.
void DrawScopePoints(QPainter& painter, const PhaseScope& scope, ModemMode mode, QPoint centre);

}  // namespace varkona
