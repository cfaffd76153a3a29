#pragma once

class QWidget;

namespace varkona {

// How long the start-up picture stays, in milliseconds.
inline constexpr int kSplashMilliseconds = 1750;

// Shows the start-up picture centred on the screen, without a frame, for
// kSplashMilliseconds; then it closes itself and `window` is repainted.
// Returns the picture's window (it deletes itself when it closes).
QWidget* ShowSplash(QWidget* window);

}  // namespace varkona
