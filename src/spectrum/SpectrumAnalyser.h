#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varkona {

// Samples per spectrum frame and bins per level line.
inline constexpr int kSpectrumFrameSize = 2048;
inline constexpr int kSpectrumBins = 1024;

// Values of the "FFTWindow" setting. Any value not listed selects Hann.
enum FftWindowKind : int {
    kFftWindowNone = 0,
    kFftWindowTriangular = 1,
    kFftWindowHann = 2,
    kFftWindowBlackmanNuttall = 3,
};

// Turns captured audio into level lines of 1024 bins.
//
// The frame collector gathers 2048 samples back to back; once full the frame
// is marked ready and collection pauses until the display has drawn it
// (ClearReady). ComputeLevelLine windows the frame, takes an unnormalised
// 2048-point real FFT and converts each bin's power to a level L_k in units
// of 20 dB (about 0 for silence; bin 0 is always 0).
//
// The FFT is planned once in the constructor; computing a line allocates
// nothing. Not thread-safe: use from the thread that owns the display.
class SpectrumAnalyser {
public:
    using LevelLine = std::array<float, kSpectrumBins>;

    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Appends a capture block's samples to the frame unless a completed frame
    // is waiting. Returns true when this block completed the frame (the
    // display should then repaint). Samples beyond the frame's end are
    // dropped; capture blocks of 512 samples always fit exactly.
    bool Collect(std::span<const std::int16_t> block);

    // True while a completed frame waits to be drawn.
    bool FrameReady() const { return ready_; }

    // Clears the ready flag; called at the end of every waterfall repaint,
    // which also discards a ready frame the repaint did not use.
    void ClearReady() { ready_ = false; }

    // Computes the level line of the current frame with the given
    // "FFTWindow" value and returns it (valid until the next call).
    const LevelLine& ComputeLevelLine(int fftWindow);

    // The last computed level line.
    const LevelLine& Line() const { return line_; }

    // The frame's samples in arrival order (for tests and tools).
    std::span<const float> Frame() const { return {frame_.data(), frame_.size()}; }

    // The analysis window used for an "FFTWindow" value: 2048 factors.
    static std::span<const float> Window(int fftWindow);

private:
    std::array<float, kSpectrumFrameSize> frame_{};
    int writeIndex_ = 0;
    bool ready_ = false;
    LevelLine line_{};
    float* fftIn_ = nullptr;
    void* fftOut_ = nullptr;  // fftwf_complex[1025]
    void* plan_ = nullptr;    // fftwf_plan
};

}  // namespace varkona
