#pragma once

#include <cstdint>
#include <span>

#include "base/FrequencyMode.h"

namespace varkona {

// What part of the audio band the waterfall shows across its width.
enum class SpanKind : int {
    Full = 0,    // 0 Hz to half the sample rate, stretched or squeezed to the width
    To3kHz = 1,  // 0 to 3000 Hz
    Zoom2 = 2,   // half the band, around the transmit frequency
    Zoom4 = 3,   // a quarter of the band, around the transmit frequency
    PerBin = 4,  // one column per FFT bin from column 0, as narrow as it comes
};

// The mapping between waterfall columns and audio frequencies for one span,
// width and display direction. Every column shows an equal slice of the band;
// a column's frequency is the middle of its slice, so FreqToColumn of
// ColumnToFreq(x) is x again at every span. In lower sideband frequency
// rises from right to left.
class WaterfallSpan {
public:
    // `centreHz` places the zoomed spans (kept inside the band); the others
    // ignore it.
    static WaterfallSpan Make(SpanKind kind, int sampleRate, int width, FrequencyMode freqMode,
                              double centreHz = 0);

    SpanKind kind() const { return kind_; }
    int width() const { return width_; }
    double lowHz() const { return lowHz_; }
    double highHz() const { return lowHz_ + hzPerColumn_ * width_; }
    double hzPerColumn() const { return hzPerColumn_; }
    bool mirrored() const { return mirrored_; }

    // The audio frequency a column shows (fractional columns allowed).
    double ColumnToFreq(double column) const;
    // The column showing a frequency; may lie outside 0..width-1.
    int FreqToColumn(double hz) const;
    // True when a frequency is shown at all.
    bool Shows(double hz) const;

    // Fills `out` (one value per column) from a level line of bins 0..n-1: a
    // column covering several bins takes their largest level, a column inside
    // a bin takes that bin's. Columns beyond the band read `empty`.
    void Resample(std::span<const float> bins, std::span<float> out, float empty) const;

    bool operator==(const WaterfallSpan&) const = default;

private:
    SpanKind kind_ = SpanKind::Full;
    int width_ = 1;
    bool mirrored_ = false;
    double lowHz_ = 0;
    double hzPerColumn_ = 1;
    double binHz_ = 1;
};

}  // namespace varkona
