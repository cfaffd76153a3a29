#include "spectrum/WaterfallLevel.h"

#include <algorithm>
#include <cmath>

namespace varkona {

namespace {

// Weight of a new line in the smoothed floor: at least a tenth (about two
// seconds at 11025 samples per second), which steadies the estimate's own
// jitter of a fraction of a dB; a floor that moved by several dB (another band,
// the gain turned) is followed within a few lines.
constexpr double kFloorSmoothing = 0.1;
constexpr double kFloorFastSmoothing = 0.5;
constexpr double kFloorStepDb = 8.0;  // a step of this size or more: the fast weight

}  // namespace

void WaterfallLevel::SetAutomatic(bool on) {
    if (automatic_ && !on && hasFloor_) {
        manualReference_ = std::clamp(static_cast<int>(std::lround(ReferenceDb())), kMinReferenceDb,
                                      kMaxReferenceDb);
    }
    automatic_ = on;
    Recompute();
}

void WaterfallLevel::SetManualReferenceDb(int db) {
    manualReference_ = std::clamp(db, kMinReferenceDb, kMaxReferenceDb);
    Recompute();
}

void WaterfallLevel::SetRangeDb(int db) {
    range_ = std::clamp(db, kMinRangeDb, kMaxRangeDb);
    Recompute();
}

double WaterfallLevel::ReferenceDb() const {
    if (automatic_ && hasFloor_) {
        return floor_ - kFloorShare * range_;
    }
    return manualReference_;
}

void WaterfallLevel::Track(std::span<const float> levelLine, int sampleRate) {
    const int count = std::min(static_cast<int>(levelLine.size()), kSpectrumBins);
    if (sampleRate <= 0 || count < 2) {
        return;
    }
    const double binHz = static_cast<double>(sampleRate) / kSpectrumFrameSize;
    const double highHz = std::min(kFloorHighHz, sampleRate / 2.0 - kFloorLowHz);
    int first = static_cast<int>(std::ceil(kFloorLowHz / binHz));
    int last = static_cast<int>(std::floor(highHz / binHz));
    if (last - first < 8) {  // a band too narrow for a floor: take every bin but DC
        first = 1;
        last = count - 1;
    }
    first = std::clamp(first, 1, count - 1);
    last = std::clamp(last, first, count - 1);
    const int n = last - first + 1;
    std::copy_n(levelLine.begin() + first, n, scratch_.begin());
    const auto nth = scratch_.begin() + (n * 2) / 5;
    std::nth_element(scratch_.begin(), nth, scratch_.begin() + n);
    const double db = 20.0 * *nth - 90.0;
    if (!std::isfinite(db)) {
        return;
    }
    if (!hasFloor_) {
        floor_ = db;
    } else {
        const double step = db - floor_;
        const double weight =
            std::clamp(std::abs(step) / kFloorStepDb, kFloorSmoothing, kFloorFastSmoothing);
        floor_ += weight * step;
    }
    hasFloor_ = true;
    Recompute();
}

void WaterfallLevel::ResetTracking() {
    hasFloor_ = false;
    floor_ = -90.0;
    Recompute();
}

void WaterfallLevel::Recompute() {
    // Entry = (dB - reference) * 200 / range with dB = 20 L - 90, written so
    // that the fixed reference and range give exactly 50 L - 20.
    scale_ = 4000.0 / range_;
    offset_ = 200.0 * (ReferenceDb() + 90.0) / range_;
}

}  // namespace varkona
