#pragma once

#include <optional>

namespace varkona {

// The spectrum analyser's smoothed level per FFT bin (2048-point frames, bin
// k = k * sampleRate / 2048 Hz). The AFC treats a level below 10.0 as "no
// signal here".
class SpectrumLevelSource {
public:
    virtual ~SpectrumLevelSource() = default;
    virtual double LevelAtBin(int bin) const = 0;
    // The centre of the signal around `hz`, found from the symmetry of the
    // spectrum (an idle PSK signal's two tones mirror about it), in Hz;
    // nothing when no signal stands out there.
    virtual std::optional<double> SignalCentre(double /*hz*/, bool /*wide*/) const {
        return std::nullopt;
    }
};

}  // namespace varkona
