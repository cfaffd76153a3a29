#pragma once

namespace varkona {

// The spectrum analyser's smoothed level per FFT bin (2048-point frames, bin
// k = k * sampleRate / 2048 Hz). The AFC treats a level below 10.0 as "no
// signal here".
class SpectrumLevelSource {
public:
    virtual ~SpectrumLevelSource() = default;
    virtual double LevelAtBin(int bin) const = 0;
};

}  // namespace varkona
