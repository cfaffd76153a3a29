/*
 * Works out where the channel cursors, the icons and the scale ticks belong, and leaves the
 * drawing to the caller. The functions keep no state: the result follows from the arguments alone.
 * Frequencies become columns either through a WaterfallSpan or, without one, through OverlayColumn
 * at one column per bin.
 */
#include "spectrum/SpectrumOverlay.h"

#include <cmath>

namespace varkona {

namespace {

int Rnd(double x) {
    return static_cast<int>(x + 0.5);
}

CursorMark Box(int x) {
    return {CursorMark::Shape::Box, x, {{x - 7, 24}, {x - 7, 30}, {x + 7, 30}, {x + 7, 24}}};
}

}  // namespace

// At 11025 samples per second 1000 Hz falls on bin 185.8, so column 186; in lower sideband with a
// width of 1024 it is column 838.
int OverlayColumn(double hz, int sampleRate, FrequencyMode freqMode, int clientWidth) {
    const int c = Rnd(hz * 2048.0 / sampleRate);
    return freqMode == FrequencyMode::LowerSideband ? clientWidth - c : c;
}

Overlay ComputeOverlay(const OverlayInput& in) {
    Overlay o;
    const double f1 = in.cursorsSwapped ? in.frequencyB : in.frequencyA;
    const double f2 = in.cursorsSwapped ? in.frequencyA : in.frequencyB;
    auto column = [&](double hz) {
        return in.span != nullptr ? in.span->FreqToColumn(hz)
                                  : OverlayColumn(hz, in.sampleRate, in.freqMode, in.clientWidth);
    };
    if (f1 > 0) {
        const int x = column(f1);
        // During a seek the box replaces the mark of the cursor that transmits: this one normally,
        // the secondary one when transmit is swapped.
        if (in.seeking && !in.transmitSwapped) {
            o.primary = Box(x);
        } else {
            o.primary = {
                CursorMark::Shape::Diamond, x, {{x, 21}, {x - 4, 26}, {x, 31}, {x + 4, 26}}};
        }
        // Either flag alone moves the measurement to the other cursor, and both together bring it
        // back to f1. With imd set this is the same frequency the IMD icon is placed at below.
        const bool measureOther = in.transmitSwapped != in.imd;
        o.cursorBin = Rnd((measureOther ? f2 : f1) * 2048.0 / in.sampleRate);
    }
    if (in.frequencyB > 0 && in.dual) {
        const int x = column(f2);
        if (in.seeking && in.transmitSwapped) {
            o.secondary = Box(x);
        } else {
            o.secondary = {CursorMark::Shape::Triangle, x, {{x, 21}, {x - 4, 28}, {x + 4, 28}}};
        }
    }
    // The order sets the priority: a seek or scan hides the lock, and the lock hides the dual
    // icon.
    if (in.seeking || in.scanning) {
        o.txIcon = TxIcon::Seeking;
    } else if (in.txLocked) {
        o.txIcon = TxIcon::Locked;
    } else if (in.dual) {
        o.txIcon = TxIcon::Dual;
    }
    o.txIconAt = {column(in.transmitFrequency) - 10, -10};
    if (in.imd && in.dual) {
        o.imdIcon = true;
        o.imdIconAt = {column(in.transmitSwapped ? f1 : f2) - 12, -10};
    }
    return o;
}

std::vector<ScaleTick> ComputeScale(int sampleRate, FrequencyMode freqMode, int clientWidth,
                                    double bandStartKHz) {
    // The dial in Hz, rounded to 100 Hz: 7035.04 kHz becomes 7035000. Without the rounding the
    // tick values would not be multiples of 100, and the exact tests for 500 and 1000 below could
    // miss.
    const long long dial =
        freqMode == FrequencyMode::Tone ? 0 : static_cast<long long>(Rnd(bandStartKHz * 10)) * 100;
    std::vector<ScaleTick> ticks;
    ticks.reserve(55);
    for (int k = 1; k <= 55; ++k) {
        const int a = 100 * k;
        ScaleTick t;
        t.x = OverlayColumn(a, sampleRate, freqMode, clientWidth);
        const long long v = freqMode == FrequencyMode::LowerSideband ? dial - a : dial + a;
        t.top = v % 500 == 0 ? 13 : 16;
        if (v % 1000 == 0) {
            t.labelled = true;
            t.label = freqMode == FrequencyMode::Tone ? a
                      : freqMode == FrequencyMode::UpperSideband
                          ? static_cast<int>((dial + a) / 1000)
                          : static_cast<int>((dial - a) / 1000);
        }
        ticks.push_back(t);
    }
    return ticks;
}

std::vector<ScaleTick> ComputeScale(const WaterfallSpan& span, FrequencyMode freqMode,
                                    double bandStartKHz) {
    const long long dial =
        freqMode == FrequencyMode::Tone ? 0 : static_cast<long long>(Rnd(bandStartKHz * 10)) * 100;
    const bool narrow = span.highHz() - span.lowHz() < 1500.0;
    std::vector<ScaleTick> ticks;
    for (int a = 100; a <= 5500; a += 100) {
        // Ticks outside the span are left out, so the list can be shorter than 55 or even empty.
        if (!span.Shows(a)) {
            continue;
        }
        ScaleTick t;
        t.x = span.FreqToColumn(a);
        const long long v = freqMode == FrequencyMode::LowerSideband ? dial - a : dial + a;
        t.top = v % 500 == 0 ? 13 : 16;
        // The extra 500 Hz labels are limited to tone mode because sideband labels are whole
        // kilohertz: 14070500 would be cut to 14070, the same label as the tick at 14070000.
        if (v % 1000 == 0 || (narrow && freqMode == FrequencyMode::Tone && v % 500 == 0)) {
            t.labelled = true;
            t.label = freqMode == FrequencyMode::Tone ? a : static_cast<int>(v / 1000);
        }
        ticks.push_back(t);
    }
    return ticks;
}

}  // namespace varkona
