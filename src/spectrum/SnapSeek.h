#pragma once

#include <array>
#include <functional>
#include <optional>

#include "spectrum/LevelHistory.h"

namespace varkona {

// When a click may snap onto a nearby signal.
struct SnapOptions {
    int sampleRate = 11025;
    bool seeking = false;  // a running seek always snaps
    bool snapOn = true;    // the "Snap" option
    bool pactor = false;   // PACTOR never snaps on a click
    bool wide = false;     // 62.5-baud modes: the idle tones stand 62.5 Hz apart
};

// Frequency in Hz for a click (or seek stop) at a bin: the centre of symmetry of a
// signal standing at least 6 dB above its surroundings, found in 0.3-bin steps, or
// the bin's own frequency when there is no such signal or snapping does not apply.
// Symmetry is judged on the levels in dB above the local noise floor, so an idle
// signal's two tones weigh alike even when the band's slope or fading makes one of
// them several dB stronger: the result is the signal's centre, never one of its
// tones. The mirror reaches far enough to see both tones of a 62.5-baud signal.
double SnapToSignal(const LevelHistory& history, int bin, const SnapOptions& options);

// The smoothed box sums seek looks at, over the whole band.
class SeekSums {
public:
    // Recomputes the sums from the history (W = 16 Hz in bins).
    void Compute(const LevelHistory& history, int sampleRate);
    // True at a strict local maximum of the smoothed sums that falls off for three
    // bins each side and stands more than 8 dB above the noise.
    bool SignalTest(const LevelHistory& history, int bin, int sampleRate, bool bpsk63) const;
    double Smoothed(int bin) const { return t_[static_cast<std::size_t>(bin)]; }

private:
    std::array<double, kSpectrumBins> s_{};
    std::array<double, kSpectrumBins> t_{};
};

// Seek: moves the transmit channel to the next signal left or right, either at once
// or gliding a few bins per waterfall line ("continuous seek").
class Seeker {
public:
    struct StepContext {
        const LevelHistory* history = nullptr;
        int sampleRate = 11025;
        FrequencyMode freqMode = FrequencyMode::Tone;
        int clientWidth = 1024;
        bool continuous = false;  // "SeekAnimation"
        int animationSpeed = 40;  // bins per line in continuous seek
        bool bpsk63 = false;
        bool snapOn = true;
    };
    // Tunes the transmit channel (receive and transmit) to a frequency in Hz.
    using Tune = std::function<void(double)>;

    int direction() const { return direction_; }
    int position() const { return position_; }
    bool running() const { return direction_ != 0; }

    // Starts from the transmit channel's frequency; -1 left, +1 right on screen.
    void Start(int direction, double transmitFrequency, int sampleRate);
    void Stop() { direction_ = 0; }

    // One seek step, run once per waterfall line while a seek runs.
    void Step(const StepContext& ctx, const Tune& tune);
    // One scan step: glides `animationSpeed` bins, wrapping round at the
    // band's edges, and hands each position's frequency (unsnapped) to
    // `passing`. At the first signal the seek stops and the signal's snapped
    // frequency is returned.
    std::optional<double> ScanStep(const StepContext& ctx, const Tune& passing);

    const SeekSums& sums() const { return sums_; }

private:
    void Advance(FrequencyMode freqMode);

    int direction_ = 0;
    int position_ = 0;
    int stepSize_ = 8;
    SeekSums sums_;
};

}  // namespace varkona
