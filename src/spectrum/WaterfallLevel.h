#pragma once

#include <array>
#include <span>

#include "spectrum/SpectrumAnalyser.h"

namespace varkona {

// How spectrum levels become waterfall colours: a reference level drawn as the
// palette's first (darkest) entry and a range in dB spread over its 200 gradient
// entries. Levels are in dB on the level history's scale (20 L - 90 for a level
// L in units of 20 dB, so silence reads -90 dB).
//
// With the automatic level on, the reference follows the received band's noise
// floor: the floor is drawn a fifth of the way up the palette, so with a dark
// palette the noise stays dark and a trace a few dB above it is bright whatever
// the receiver's gain. With it off, the operator's reference is used as it
// stands; reference -82 dB and range 80 dB give the fixed mapping 50 L - 20.
class WaterfallLevel {
public:
    static constexpr int kMinReferenceDb = -130;
    static constexpr int kMaxReferenceDb = 60;
    static constexpr int kMinRangeDb = 10;
    static constexpr int kMaxRangeDb = 120;
    static constexpr int kDefaultRangeDb = 30;
    // The fixed mapping's reference and range.
    static constexpr int kFixedReferenceDb = -82;
    static constexpr int kFixedRangeDb = 80;
    // Where the tracked floor is drawn, as a share of the range above the reference.
    static constexpr double kFloorShare = 0.2;
    // The part of the band the floor is measured on, in Hz (a receiver's
    // passband, clipped to the sample rate's band).
    static constexpr double kFloorLowHz = 200.0;
    static constexpr double kFloorHighHz = 3000.0;

    WaterfallLevel() { Recompute(); }

    // Switches the automatic level. Switching it off keeps the reference in use
    // at that moment as the manual one, so the picture does not jump.
    void SetAutomatic(bool on);
    bool Automatic() const { return automatic_; }
    // The manual reference in dB, held to kMinReferenceDb..kMaxReferenceDb.
    void SetManualReferenceDb(int db);
    int ManualReferenceDb() const { return manualReference_; }
    // The range in dB, held to kMinRangeDb..kMaxRangeDb.
    void SetRangeDb(int db);
    int RangeDb() const { return range_; }

    // The reference in use: the tracked floor less a fifth of the range with
    // the automatic level on (the manual reference until a line was tracked),
    // the manual one otherwise.
    double ReferenceDb() const;

    // Takes one level line (1024 levels, units of 20 dB) into the noise-floor
    // estimate: the 40th percentile of the bins between kFloorLowHz and
    // kFloorHighHz, smoothed over about two seconds of lines (a jump of
    // several dB is followed within a few lines). Runs whether or
    // not the automatic level is on, so switching it on is immediate.
    void Track(std::span<const float> levelLine, int sampleRate);
    // Forgets the tracked floor (another band, another sound card).
    void ResetTracking();
    bool HasFloor() const { return hasFloor_; }
    // The tracked noise floor in dB (meaningful once HasFloor()).
    double NoiseFloorDb() const { return floor_; }

    // Palette entry 0..199 for a level L (units of 20 dB).
    int IndexFor(float level) const {
        const double v = scale_ * level - offset_;
        if (!(v >= 0.0)) {  // below the reference, or not a number
            return 0;
        }
        return v > 199.0 ? 199 : static_cast<int>(v);
    }

private:
    void Recompute();

    bool automatic_ = true;
    int manualReference_ = kFixedReferenceDb;
    int range_ = kDefaultRangeDb;
    bool hasFloor_ = false;
    double floor_ = -90.0;
    double scale_ = 0.0;   // entries per unit of L
    double offset_ = 0.0;  // entries below L = 0
    std::array<float, kSpectrumBins> scratch_{};
};

}  // namespace varkona
