/*
 * Gathers 16-bit samples into a 2048-sample frame, then turns the frame into logarithmic levels
 * through a window, a real FFT and a power conversion. The ready flag links the two halves:
 * Collect raises it when the frame is full and takes no more samples until ClearReady, so the
 * frame holds still for ComputeLevelLine. The window tables are shared between analysers, while
 * the FFT buffers and plan belong to one object.
 */
#include "spectrum/SpectrumAnalyser.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

#include "spectrum/WindowTables.h"

namespace varkona {

namespace {

using WindowArray = std::array<float, kSpectrumFrameSize>;

struct WindowSet {
    WindowArray none{};
    WindowArray triangular{};
    WindowArray hann{};
    WindowArray blackmanNuttall{};
};

// Built on the first call and kept until the program ends, so the spans Window hands out stay
// valid.
const WindowSet& Windows() {
    static const WindowSet set = [] {
        WindowSet w;
        const auto& bn = BlackmanNuttallTable();
        for (int i = 0; i < kSpectrumFrameSize; ++i) {
            w.none[i] = 1.0f;
            // Samples 1023 and 1024 both get 1023/1024 and both ends get 0, so the window is
            // symmetric.
            w.triangular[i] =
                static_cast<float>((i < 1024 ? i : kSpectrumFrameSize - 1 - i) / 1024.0);
            w.hann[i] = static_cast<float>(HannAtPhase(static_cast<unsigned>(32 * i)));
            w.blackmanNuttall[i] = static_cast<float>(bn[i]);
        }
        return w;
    }();
    return set;
}

// Offset that keeps the level of silence near 0: log10(P + 28145.8) - 4.4494132.
constexpr float kPowerFloor = 28145.8f;
constexpr float kLogOffset = 4.4494132f;

}  // namespace

SpectrumAnalyser::SpectrumAnalyser() {
    Windows();
    fftIn_ = fftwf_alloc_real(kSpectrumFrameSize);
    fftwf_complex* out = fftwf_alloc_complex(kSpectrumFrameSize / 2 + 1);
    fftOut_ = out;
    std::fill(fftIn_, fftIn_ + kSpectrumFrameSize, 0.0f);
    // The plan is tied to these two buffers: input must be written to fftIn_ and results read from
    // fftOut_.
    plan_ = fftwf_plan_dft_r2c_1d(kSpectrumFrameSize, fftIn_, out, FFTW_ESTIMATE);
}

SpectrumAnalyser::~SpectrumAnalyser() {
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(static_cast<fftwf_complex*>(fftOut_));
    fftwf_free(fftIn_);
}

bool SpectrumAnalyser::Collect(std::span<const std::int16_t> block) {
    if (ready_) {
        return false;
    }
    const auto room = static_cast<std::size_t>(kSpectrumFrameSize - writeIndex_);
    const std::size_t n = std::min(room, block.size());
    for (std::size_t i = 0; i < n; ++i) {
        frame_[static_cast<std::size_t>(writeIndex_) + i] = static_cast<float>(block[i]);
    }
    writeIndex_ += static_cast<int>(n);
    if (writeIndex_ >= kSpectrumFrameSize) {
        writeIndex_ = 0;
        ready_ = true;
        return true;
    }
    return false;
}

std::span<const float> SpectrumAnalyser::Window(int fftWindow) {
    const WindowSet& w = Windows();
    switch (fftWindow) {
        case kFftWindowNone:
            return w.none;
        case kFftWindowTriangular:
            return w.triangular;
        case kFftWindowBlackmanNuttall:
            return w.blackmanNuttall;
        default:
            return w.hann;
    }
}

const SpectrumAnalyser::LevelLine& SpectrumAnalyser::ComputeLevelLine(int fftWindow) {
    const std::span<const float> window = Window(fftWindow);
    for (int i = 0; i < kSpectrumFrameSize; ++i) {
        // The product goes to a separate buffer, so the same frame can be computed again with
        // another window.
        fftIn_[i] = frame_[static_cast<std::size_t>(i)] * window[static_cast<std::size_t>(i)];
    }
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* out = static_cast<const fftwf_complex*>(fftOut_);
    line_[0] = 0.0f;
    for (int k = 1; k < kSpectrumBins; ++k) {
        const float re = out[k][0];
        const float im = out[k][1];
        const float power = re * re + im * im;
        // The added floor keeps the logarithm finite at zero power. A power equal to the floor
        // gives 0.5 * log10(2), about 0.15; far above it, 100 times the power adds 1.
        line_[static_cast<std::size_t>(k)] = 0.5f * (std::log10(power + kPowerFloor) - kLogOffset);
    }
    return line_;
}

}  // namespace varkona
