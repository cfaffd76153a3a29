/*
 * Keeps a ring of eight level lines and derives signal, noise and IMD figures from it. StoreLine
 * overwrites the oldest line, and the measurements read through LevelAt, which averages all eight,
 * so a new line carries one eighth of the weight. The averages are taken over dB values, not over
 * power. The free functions at the end convert between hertz, columns and bins without touching
 * the history.
 */
#include "spectrum/LevelHistory.h"

#include <algorithm>
#include <cmath>

namespace varkona {

namespace {

// rnd(x): x + 0.5 with the fraction dropped; trunc(x): fraction dropped.
int Rnd(double x) {
    // The cast drops the fraction towards zero, so 2.5 gives 3 while -2.7 gives -2.
    return static_cast<int>(x + 0.5);
}
int Trunc(double x) {
    return static_cast<int>(x);
}
float TruncF(float x) {
    return std::trunc(x);
}

// Whether bin - reach .. bin + reach lies within the spectrum; computed wide so
// no bin number (even one from a corrupt setting) can overflow.
bool InBins(int bin, int reach) {
    const long long lo = static_cast<long long>(bin) - reach;
    const long long hi = static_cast<long long>(bin) + reach;
    return lo >= 0 && hi < kSpectrumBins;
}

}  // namespace

void LevelHistory::StoreLine(std::span<const float> levelLine, int clientWidth) {
    // Advancing before writing leaves the offset on the newest line; 7168 wraps to 0.
    writeOffset_ = (writeOffset_ + kSpectrumBins) % (kLines * kSpectrumBins);
    const int n =
        std::clamp(std::min(clientWidth, static_cast<int>(levelLine.size())), 0, kSpectrumBins);
    float* line = lines_.data() + writeOffset_;
    for (int k = 0; k < n; ++k) {
        // A level of 0 becomes -90 dB, 1 becomes -70.
        line[k] = 20.0f * levelLine[static_cast<std::size_t>(k)] - 90.0f;
    }
}

float LevelHistory::LevelAt(int bin) const {
    if (bin < 0 || bin >= kSpectrumBins) {
        return kSilenceLevelDb;
    }
    float sum = 0.0f;
    for (int line = 0; line < kLines; ++line) {
        sum += lines_[static_cast<std::size_t>(line * kSpectrumBins + bin)];
    }
    return sum / static_cast<float>(kLines);
}

// Interpolates amplitudes, not dB: between -90 dB (1) and -70 dB (10) the midpoint is 5.5. Past
// the last bin the right neighbour reads as silence.
float LevelHistory::AmplitudeAt(double bin) const {
    const int a = static_cast<int>(bin);
    const double u = std::pow(10.0, (LevelAt(a) + 90.0) / 20.0);
    const double v = std::pow(10.0, (LevelAt(a + 1) + 90.0) / 20.0);
    return static_cast<float>(u + (v - u) * (bin - a));
}

float LevelHistory::PeakAround(int bin, int halfWidth) const {
    float peak = LevelAt(bin);
    for (int i = 1; i <= halfWidth; ++i) {
        // Only the neighbours lose their fraction, towards zero, so a neighbour at -60.7 counts as
        // -60 and beats a centre at -60.4.
        peak = std::max(peak, std::max(TruncF(LevelAt(bin - i)), TruncF(LevelAt(bin + i))));
    }
    return peak;
}

float LevelHistory::SignalToNoiseAt(int bin, int sampleRate, bool bpsk63) const {
    if (sampleRate <= 0) {
        return 0.0f;
    }
    const int scale = bpsk63 ? 2 : 1;
    // At 8000 Hz the peak window is 4 bins and the noise runs from 5 to 9 bins away on both sides,
    // ten readings in all. Rounding comes before doubling, so BPSK63 gives 8, 10 and 18.
    const int w = scale * Rnd(32768.0 / sampleRate);
    const int first = scale * Trunc(40960.0 / sampleRate);
    const int last = scale * Rnd(73728.0 / sampleRate);
    const int reach = std::max(w, last);
    // Without this test, bins outside the spectrum would read -90 dB, pull the noise down and fake
    // a strong signal.
    if (!InBins(bin, reach)) {
        return 0.0f;
    }
    const float peak = PeakAround(bin, w);
    float noise = 0.0f;
    for (int j = first; j <= last; ++j) {
        noise += LevelAt(bin - j) + LevelAt(bin + j);
    }
    noise /= static_cast<float>(2 * (last - first + 1));
    return peak - noise;
}

CursorMeasurement LevelHistory::CursorMeasure(int c, int sampleRate) const {
    CursorMeasurement m;
    // At 8000 Hz the widest window reaches 18 bins, which these limits keep inside the spectrum.
    if (c < 50 || c > 975 || sampleRate <= 0) {
        return m;
    }
    m.inRange = true;
    const float peak = PeakAround(c, Rnd(32768.0 / sampleRate));

    const int noiseFirst = Trunc(122880.0 / sampleRate);
    const int noiseLast = Rnd(143360.0 / sampleRate);
    float noise = 0.0f;
    int count = 0;
    for (int j = noiseFirst; j <= noiseLast; ++j) {
        noise += LevelAt(c - j) + LevelAt(c + j);
        count += 2;
    }
    noise /= static_cast<float>(std::max(count, 1));

    const int sideFirst = Rnd(88064.0 / sampleRate);
    const int sideLast = Trunc(112640.0 / sampleRate);
    // Starts from a real reading, because at very high sample rates rounding can leave the loop
    // below with nothing to do.
    float side = LevelAt(c - sideFirst);
    for (int j = sideFirst; j <= sideLast; ++j) {
        side = std::max(side, std::max(TruncF(LevelAt(c - j)), TruncF(LevelAt(c + j))));
    }

    m.signalLevel = peak;
    m.signalToNoise = peak - noise;
    // A peak of -30 against a side level of -55 gives 25.5; a stronger side level gives 0.
    m.imd = std::max(peak - side + 0.5f, 0.0f);
    m.noise = noise;
    return m;
}

// Zero dB is far above silence: after one line at -80 the mean is still -10, and it settles only
// once eight lines are stored.
void LevelHistory::Clear() {
    lines_.fill(0.0f);
    writeOffset_ = 0;
}

// At 8000 Hz, 1000 Hz falls on column 256, or 768 on a mirrored view 1024 wide. The rate is the
// divisor and must not be zero.
int FreqToColumn(double frequencyHz, int sampleRate, FrequencyMode freqMode, int clientWidth) {
    const int column = Rnd(frequencyHz * kSpectrumFrameSize / sampleRate);
    return freqMode == FrequencyMode::LowerSideband ? clientWidth - column : column;
}

double ColumnToFreq(int column, int sampleRate, FrequencyMode freqMode, int clientWidth) {
    const int c = freqMode == FrequencyMode::LowerSideband ? clientWidth - column : column;
    return static_cast<double>(c) * sampleRate / kSpectrumFrameSize;
}

// Bins are never mirrored, unlike columns.
int FreqToBin(double frequencyHz, int sampleRate) {
    return Trunc(frequencyHz * kSpectrumFrameSize / sampleRate + 0.5);
}

}  // namespace varkona
