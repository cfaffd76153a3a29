#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varkona {

// A place in the spectrum where a PSK signal stands above the noise.
struct SpectralPeak {
    double frequency = 0.0;  // Hz, the power-weighted centre of the trace
    double snrDb = 0.0;      // signal over the noise in a 3 kHz bandwidth
    bool narrow = false;     // nearly all of its power in tones: carriers, not PSK
};

// Finds signals in the audio: an averaged power spectrum (2048-point frames, half overlapped,
// Hann window, about 0.75 s memory), a noise floor from the quieter part of the spectrum around
// each bin, and peaks of the power summed over a PSK trace's width (about 80 Hz), so that the
// two idle tones of one signal make one peak. Allocates in the constructor only.
class SignalDetector {
public:
    static constexpr std::size_t kFrame = 2048;
    static constexpr std::size_t kHop = 1024;

    SignalDetector(int sampleRate, double lowHz, double highHz);

    // Adds samples; returns true when at least one new frame was analysed (Peaks() is new).
    bool Process(std::span<const std::int16_t> samples);

    // The peaks of the last analysed frame that stand at least `detectDb` over the noise in
    // their width, lowest frequency first.
    const std::vector<SpectralPeak>& Peaks() const { return peaks_; }
    // Power in the trace width at `hz` over the noise there, in dB (-99 outside the band).
    double LevelOverNoiseDb(double hz) const;
    // Signal-to-noise ratio of whatever stands at `hz`, in a 3 kHz bandwidth, in dB.
    double SnrDb(double hz) const;

    void SetDetectDb(double db) { detectDb_ = db; }
    double BinHz() const { return binHz_; }
    std::size_t Frames() const { return frames_; }

private:
    void Analyse();
    void UpdateFloor();
    void FindPeaks();
    double Excess(std::size_t bin) const;
    // Whether the trace at `bin` (half width `w`, excess power `total`) is mostly narrow lines
    // that are not a PSK signal's idle tones: carriers.
    bool Lines(std::size_t bin, std::size_t w, double total) const;
    void FindCrowdedPeaks(std::size_t from, std::size_t to, double threshold);

    int sampleRate_;
    double binHz_;
    std::size_t lowBin_;
    std::size_t highBin_;
    double detectDb_ = 3.0;
    double minimumFloor_ = 0.0;
    std::size_t frames_ = 0;

    std::vector<float> window_;
    std::vector<std::int16_t> input_;  // the frame being filled
    std::size_t filled_ = 0;
    std::vector<std::complex<float>> fft_;
    std::vector<std::complex<float>> twiddle_;
    std::vector<std::uint32_t> bitReverse_;
    std::vector<double> power_;   // averaged power per bin
    std::vector<double> floor_;   // noise expectation per bin
    std::vector<double> band_;    // power summed over the trace width, per centre bin
    std::vector<double> narrow_;  // the same over a PSK31 signal's core
    std::vector<std::pair<double, double>> crowded_;  // narrow peaks: Hz, level over noise
    std::vector<double> scratch_;
    std::vector<SpectralPeak> peaks_;
};

}  // namespace varkona
