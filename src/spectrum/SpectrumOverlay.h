#pragma once

#include <array>
#include <string>
#include <vector>

#include "spectrum/WaterfallSpan.h"

namespace varkona {

// Height of the frequency scale above the waterfall, in pixels.
inline constexpr int kScaleHeight = 20;

struct OverlayPoint {
    int x = 0;
    int y = 0;
    bool operator==(const OverlayPoint&) const = default;
};

// A channel cursor drawn on the waterfall just below the scale.
struct CursorMark {
    enum class Shape { None, Diamond, Triangle, Box };
    Shape shape = Shape::None;
    int x = 0;
    std::vector<OverlayPoint> polygon;  // corners, in drawing order
};

// The marker icon at the transmit frequency.
enum class TxIcon { None, Locked, Dual, Seeking };

// What the overlays are computed from.
struct OverlayInput {
    double frequencyA = 0;  // channel frequencies in Hz
    double frequencyB = 0;
    double transmitFrequency = 0;
    bool cursorsSwapped = false;
    bool transmitSwapped = false;
    bool dual = false;
    bool imd = false;
    bool seeking = false;
    bool scanning = false;
    bool txLocked = false;
    int sampleRate = 11025;
    FrequencyMode freqMode = FrequencyMode::Tone;
    int clientWidth = 0;
    // The span shown; null: one column per bin.
    const WaterfallSpan* span = nullptr;
};

struct Overlay {
    CursorMark primary;    // filled in the bookmark colour, outlined white
    CursorMark secondary;  // filled dark blue, outlined white
    int cursorBin = 0;     // bin the signal measures are taken at
    TxIcon txIcon = TxIcon::None;
    OverlayPoint txIconAt;  // top-left corner of the icon
    bool imdIcon = false;
    OverlayPoint imdIconAt;
};

Overlay ComputeOverlay(const OverlayInput& in);

// One tick of the frequency scale.
struct ScaleTick {
    int x = 0;
    int top = 0;  // the tick runs from top to y = 19
    bool labelled = false;
    int label = 0;  // the number shown above the tick when labelled
};

// Ticks every 100 Hz of audio from 100 to 5500 Hz, long ones every 500 Hz of the
// dial and labels every 1000 Hz: audio hertz in mode 0, dial kilohertz from the
// band's spectrum start in mode 1 (upper sideband) and 2 (lower sideband).
std::vector<ScaleTick> ComputeScale(int sampleRate, FrequencyMode freqMode, int clientWidth,
                                    double bandStartKHz);
// The same ticks for a span; a span narrower than 1500 Hz labels every 500 Hz.
std::vector<ScaleTick> ComputeScale(const WaterfallSpan& span, FrequencyMode freqMode,
                                    double bandStartKHz);

// Column of an audio frequency: round(f * 2048 / rate), mirrored in lower sideband.
int OverlayColumn(double hz, int sampleRate, FrequencyMode freqMode, int clientWidth);

}  // namespace varkona
