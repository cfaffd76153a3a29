#include "spectrum/WaterfallSpan.h"

#include <algorithm>
#include <cmath>

#include "spectrum/SpectrumAnalyser.h"

namespace varkona {

WaterfallSpan WaterfallSpan::Make(SpanKind kind, int sampleRate, int width, FrequencyMode freqMode,
                                  double centreHz) {
    WaterfallSpan s;
    s.kind_ = kind;
    s.width_ = std::max(width, 1);
    s.mirrored_ = freqMode == FrequencyMode::LowerSideband;
    s.binHz_ = static_cast<double>(sampleRate) / kSpectrumFrameSize;
    const double band = s.binHz_ * kSpectrumBins;  // half the sample rate
    double span = band;
    switch (kind) {
        case SpanKind::PerBin:
            // Column x is bin x, its middle on the bin's frequency.
            s.lowHz_ = -0.5 * s.binHz_;
            s.hzPerColumn_ = s.binHz_;
            return s;
        case SpanKind::To3kHz:
            span = std::min(3000.0, band);
            break;
        case SpanKind::Zoom2:
            span = band / 2;
            break;
        case SpanKind::Zoom4:
            span = band / 4;
            break;
        case SpanKind::Full:
            break;
    }
    s.hzPerColumn_ = span / s.width_;
    if (kind == SpanKind::Zoom2 || kind == SpanKind::Zoom4) {
        s.lowHz_ = std::clamp(centreHz - span / 2, 0.0, band - span);
    }
    return s;
}

double WaterfallSpan::ColumnToFreq(double column) const {
    const double c = mirrored_ ? width_ - 1 - column : column;
    return lowHz_ + (c + 0.5) * hzPerColumn_;
}

int WaterfallSpan::FreqToColumn(double hz) const {
    const int c = static_cast<int>(std::floor((hz - lowHz_) / hzPerColumn_));
    return mirrored_ ? width_ - 1 - c : c;
}

bool WaterfallSpan::Shows(double hz) const {
    const int c = FreqToColumn(hz);
    return c >= 0 && c < width_;
}

void WaterfallSpan::Resample(std::span<const float> bins, std::span<float> out, float empty) const {
    const int n = static_cast<int>(bins.size());
    const int w = std::min(width_, static_cast<int>(out.size()));
    for (int x = 0; x < w; ++x) {
        const int c = mirrored_ ? width_ - 1 - x : x;
        // The slice of the band this column covers, in bins (bin k is centred
        // on k * binHz).
        const double from = (lowHz_ + c * hzPerColumn_) / binHz_;
        const double to = (lowHz_ + (c + 1) * hzPerColumn_) / binHz_;
        // The bins whose centres fall inside the slice; when the slice is
        // narrower than a bin, the bin nearest its middle.
        int first = static_cast<int>(std::ceil(from));
        int last = static_cast<int>(std::ceil(to)) - 1;
        if (last < first) {
            first = last = static_cast<int>(std::floor(0.5 * (from + to) + 0.5));
        }
        first = std::max(first, 0);
        last = std::min(last, n - 1);
        float v = empty;
        for (int k = first; k <= last; ++k) {
            v = k == first ? bins[static_cast<std::size_t>(k)]
                           : std::max(v, bins[static_cast<std::size_t>(k)]);
        }
        out[static_cast<std::size_t>(x)] = v;
    }
}

}  // namespace varkona
