#pragma once

#include <array>
#include <span>

#include "base/FrequencyMode.h"
#include "spectrum/SpectrumAnalyser.h"

namespace varkona {

// Level of an empty or out-of-range bin, in dB: what silence reads.
inline constexpr float kSilenceLevelDb = -90.0f;

// What CursorMeasure found at the cursor bin. All zero when the cursor lies
// outside the measured range 50..975 (inRange false; the caller then keeps a
// held IMD value).
struct CursorMeasurement {
    bool inRange = false;
    float signalLevel = 0.0f;    // peak level near the cursor, dB
    float signalToNoise = 0.0f;  // peak minus noise 60..70 Hz away, dB
    float imd = 0.0f;            // peak minus strongest product 43..55 Hz away, dB, >= 0
    float noise = 0.0f;          // the noise level used, dB
};

// The last 8 level lines in dB, which every signal measurement reads.
// Lines start at 0 dB. StoreLine writes dB_k = 20 L_k - 90 for the painted
// bins only, so bins at or beyond a narrow display's width keep old values.
class LevelHistory {
public:
    static constexpr int kLines = 8;

    // Advances the write offset and stores the painted bins of a level line.
    void StoreLine(std::span<const float> levelLine, int clientWidth);

    // Mean of the 8 lines at bin (0..1023); kSilenceLevelDb outside.
    float LevelAt(int bin) const;

    // Linear amplitude at a fractional bin, interpolated between the
    // amplitudes of the two neighbouring bins.
    float AmplitudeAt(double bin) const;

    // Signal-to-noise ratio around a bin in dB: the peak within 16 Hz (32 Hz
    // in BPSK63) against the mean level 20..36 Hz (40..72 Hz) either side.
    // A bin whose window would reach outside 0..1023 cannot be measured and
    // reads 0 dB, which callers take as "no signal".
    float SignalToNoiseAt(int bin, int sampleRate, bool bpsk63) const;

    // Level, signal-to-noise ratio and IMD at the cursor bin.
    CursorMeasurement CursorMeasure(int cursorBin, int sampleRate) const;

    // Write offset of the newest line, a multiple of 1024 in 0..7168.
    int WriteOffset() const { return writeOffset_; }

    // Clears every line to 0 dB.
    void Clear();

private:
    float PeakAround(int bin, int halfWidth) const;

    std::array<float, kLines * kSpectrumBins> lines_{};
    int writeOffset_ = 0;
};

// Column of an audio frequency on the waterfall: round(f * 2048 / rate),
// mirrored as (clientWidth - column) in lower sideband.
int FreqToColumn(double frequencyHz, int sampleRate, FrequencyMode freqMode, int clientWidth);

// Audio frequency of a waterfall column; in lower sideband the column is
// first mirrored as (clientWidth - column).
double ColumnToFreq(int column, int sampleRate, FrequencyMode freqMode, int clientWidth);

// FFT bin nearest to an audio frequency: trunc(f * 2048 / rate + 0.5).
int FreqToBin(double frequencyHz, int sampleRate);

}  // namespace varkona
