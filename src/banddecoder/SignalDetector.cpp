#include "banddecoder/SignalDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace varkona {

namespace {

// Half the width over which a trace's power is summed, in Hz: a BPSK63 signal's idle tones
// (31.25 Hz either side of its carrier) both fall inside.
constexpr double kHalfWidthHz = 38.0;
// Share of the bins around each bin, by power, that is taken for the noise floor, and the
// factor from that share to the mean of averaged noise. A low share finds the noise between
// the signals of a crowded band.
constexpr double kFloorShare = 0.1;
constexpr double kFloorScale = 1.45;
// The floor never goes below the noise of one unit RMS (16-bit audio's own rounding noise is
// below it): digital silence and a bare DC offset hold no signals.
constexpr double kMinimumNoiseRms = 1.0;
// Bins on either side from which the floor is taken, and the spacing of the floor's points.
constexpr std::size_t kFloorReach = 96;
constexpr std::size_t kFloorStep = 16;
// Memory of the averaged spectrum: about eight frames.
constexpr double kAverageWeight = 1.0 / 8.0;
// A trace with this share of its power within one tone's bins is a carrier; one with this share
// in narrow lines (tones) is carriers, unless the lines are the two idle tones of a PSK signal.
constexpr double kNarrowShare = 0.75;
constexpr double kLineShare = 0.75;
// A line: a bin and its neighbours holding this share of the power within four bins.
constexpr double kLineShape = 0.85;
// Half the width of a PSK31 signal's core, for finding signals between stronger neighbours,
// and how far such a signal must be from any wide trace's centre.
constexpr double kNarrowHalfWidthHz = 19.0;
constexpr double kCrowdedApartHz = 50.0;
constexpr double kCrowdedDb = 6.0;
// Frames averaged before the first peaks are looked for.
constexpr std::size_t kWarmUpFrames = 8;

}  // namespace

SignalDetector::SignalDetector(int sampleRate, double lowHz, double highHz)
    : sampleRate_(sampleRate), binHz_(static_cast<double>(sampleRate) / kFrame) {
    const std::size_t half = kFrame / 2;
    lowBin_ = std::clamp<std::size_t>(static_cast<std::size_t>(lowHz / binHz_), 1, half - 2);
    highBin_ = std::clamp<std::size_t>(static_cast<std::size_t>(highHz / binHz_ + 0.5), lowBin_ + 1,
                                       half - 1);
    window_.resize(kFrame);
    for (std::size_t n = 0; n < kFrame; ++n) {
        window_[n] = static_cast<float>(
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / kFrame));
    }
    input_.assign(kFrame, 0);
    fft_.resize(kFrame);
    twiddle_.resize(kFrame / 2);
    for (std::size_t k = 0; k < kFrame / 2; ++k) {
        twiddle_[k] = std::polar(
            1.0f, static_cast<float>(-2.0 * std::numbers::pi * static_cast<double>(k) / kFrame));
    }
    bitReverse_.resize(kFrame);
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < kFrame) {
        ++bits;
    }
    for (std::size_t n = 0; n < kFrame; ++n) {
        std::uint32_t r = 0;
        for (unsigned b = 0; b < bits; ++b) {
            r |= static_cast<std::uint32_t>(((n >> b) & 1u) << (bits - 1 - b));
        }
        bitReverse_[n] = r;
    }
    double windowPower = 0.0;
    for (const float w : window_) {
        windowPower += static_cast<double>(w) * w;
    }
    minimumFloor_ = kMinimumNoiseRms * kMinimumNoiseRms * windowPower;
    power_.assign(half + 1, 0.0);
    floor_.assign(half + 1, 0.0);
    band_.assign(half + 1, 0.0);
    narrow_.assign(half + 1, 0.0);
    crowded_.reserve(half);
    scratch_.reserve(2 * kFloorReach + 1);
    peaks_.reserve(half);
}

bool SignalDetector::Process(std::span<const std::int16_t> samples) {
    bool analysed = false;
    for (const std::int16_t s : samples) {
        input_[filled_++] = s;
        if (filled_ == kFrame) {
            Analyse();
            analysed = true;
            std::copy(input_.begin() + kHop, input_.end(), input_.begin());
            filled_ = kFrame - kHop;
        }
    }
    return analysed;
}

void SignalDetector::Analyse() {
    for (std::size_t n = 0; n < kFrame; ++n) {
        fft_[bitReverse_[n]] = {window_[n] * static_cast<float>(input_[n]), 0.0f};
    }
    for (std::size_t len = 2; len <= kFrame; len <<= 1) {
        const std::size_t step = kFrame / len;
        for (std::size_t i = 0; i < kFrame; i += len) {
            for (std::size_t j = 0; j < len / 2; ++j) {
                const std::complex<float> t = twiddle_[j * step] * fft_[i + j + len / 2];
                fft_[i + j + len / 2] = fft_[i + j] - t;
                fft_[i + j] += t;
            }
        }
    }
    const double weight = frames_ == 0 ? 1.0 : kAverageWeight;
    for (std::size_t k = 0; k < power_.size(); ++k) {
        const double p = std::norm(fft_[k]);
        power_[k] += weight * (p - power_[k]);
    }
    ++frames_;
    UpdateFloor();
    FindPeaks();
}

void SignalDetector::UpdateFloor() {
    const std::size_t half = kFrame / 2;
    const std::size_t from = lowBin_ > kFloorReach / 2 ? lowBin_ - kFloorReach / 2 : 1;
    const std::size_t to = std::min(half - 1, highBin_ + kFloorReach / 2);
    // Floor points every kFloorStep bins, joined by straight lines.
    std::size_t previousAt = 0;
    double previous = 0.0;
    for (std::size_t at = from;; at = std::min(at + kFloorStep, to)) {
        const std::size_t lo = at > from + kFloorReach ? at - kFloorReach : from;
        const std::size_t hi = std::min(to, at + kFloorReach);
        scratch_.assign(power_.begin() + static_cast<std::ptrdiff_t>(lo),
                        power_.begin() + static_cast<std::ptrdiff_t>(hi + 1));
        const auto nth =
            static_cast<std::ptrdiff_t>(kFloorShare * static_cast<double>(scratch_.size()));
        std::nth_element(scratch_.begin(), scratch_.begin() + nth, scratch_.end());
        const double value = kFloorScale * scratch_[static_cast<std::size_t>(nth)];
        if (at == from) {
            for (std::size_t k = 0; k <= from; ++k) {
                floor_[k] = value;
            }
        } else {
            for (std::size_t k = previousAt + 1; k <= at; ++k) {
                const double t =
                    static_cast<double>(k - previousAt) / static_cast<double>(at - previousAt);
                floor_[k] = previous + t * (value - previous);
            }
        }
        previousAt = at;
        previous = value;
        if (at == to) {
            break;
        }
    }
    for (std::size_t k = to + 1; k < floor_.size(); ++k) {
        floor_[k] = previous;
    }
    for (double& f : floor_) {
        f = std::max(f, minimumFloor_);
    }
}

double SignalDetector::Excess(std::size_t bin) const {
    return std::max(0.0, power_[bin] - floor_[bin]);
}

void SignalDetector::FindPeaks() {
    peaks_.clear();
    if (frames_ < kWarmUpFrames) {
        return;
    }
    const auto w = static_cast<std::size_t>(std::max(1.0, std::round(kHalfWidthHz / binHz_)));
    // Traces are summed a width beyond the band's edges too, so that a signal just outside the
    // band makes its peak there, not a false one at the edge.
    const std::size_t from = lowBin_ > 2 * w + 5 ? lowBin_ - w : w + 5;
    const std::size_t to = std::min(highBin_ + w, power_.size() - w - 6);
    if (from > to) {
        return;
    }
    // Trace power and the noise expected in the same width.
    for (std::size_t k = from; k <= to; ++k) {
        double sum = 0.0;
        double noise = 0.0;
        for (std::size_t j = k - w; j <= k + w; ++j) {
            sum += power_[j];
            noise += floor_[j];
        }
        band_[k] = noise > 0.0 ? sum / noise : 0.0;
    }
    const double threshold = std::pow(10.0, detectDb_ / 10.0);
    for (std::size_t k = from; k <= to; ++k) {
        const double r = band_[k];
        if (r < threshold) {
            continue;
        }
        bool top = true;
        for (std::size_t j = std::max(from, k - w); j <= std::min(to, k + w) && top; ++j) {
            top = j < k ? band_[j] <= r : (j == k || band_[j] < r);
        }
        if (!top) {
            continue;
        }
        double total = 0.0;
        double moment = 0.0;
        std::size_t strongest = k;
        for (std::size_t j = k - w; j <= k + w; ++j) {
            const double e = Excess(j);
            total += e;
            moment += e * static_cast<double>(j);
            if (e > Excess(strongest)) {
                strongest = j;
            }
        }
        if (total <= 0.0) {
            continue;
        }
        SpectralPeak peak;
        peak.frequency = moment / total * binHz_;
        if (peak.frequency < lowBin_ * binHz_ || peak.frequency > highBin_ * binHz_) {
            continue;
        }
        const double tone = Excess(strongest - 1) + Excess(strongest) + Excess(strongest + 1);
        peak.narrow = tone > kNarrowShare * total || Lines(k, w, total);
        peak.snrDb = SnrDb(peak.frequency);
        peaks_.push_back(peak);
    }
    FindCrowdedPeaks(from, to, threshold);
}

void SignalDetector::FindCrowdedPeaks(std::size_t from, std::size_t to, double threshold) {
    // In a crowded band the wide traces of neighbours overlap and a weaker signal between
    // stronger ones makes no wide peak. Its own narrow trace (the core of a PSK31 signal)
    // still stands out: narrow peaks away from every wide one are signals too, unless two of
    // them are a BPSK63 signal's idle tones.
    const auto n = static_cast<std::size_t>(std::max(1.0, std::round(kNarrowHalfWidthHz / binHz_)));
    for (std::size_t k = from; k <= to; ++k) {
        double sum = 0.0;
        double noise = 0.0;
        for (std::size_t j = k - n; j <= k + n; ++j) {
            sum += power_[j];
            noise += floor_[j];
        }
        narrow_[k] = noise > 0.0 ? sum / noise : 0.0;
    }
    const std::size_t wide = peaks_.size();
    crowded_.clear();
    // A narrow window lets noise make more peaks: a signal's core stands well clear of it.
    threshold = std::max(threshold, std::pow(10.0, kCrowdedDb / 10.0));
    for (std::size_t k = from + n; k + n <= to; ++k) {
        const double r = narrow_[k];
        if (r < threshold) {
            continue;
        }
        bool top = true;
        for (std::size_t j = k - n; j <= k + n && top; ++j) {
            top = j < k ? narrow_[j] <= r : (j == k || narrow_[j] < r);
        }
        if (!top) {
            continue;
        }
        double total = 0.0;
        double moment = 0.0;
        for (std::size_t j = k - n; j <= k + n; ++j) {
            total += Excess(j);
            moment += Excess(j) * static_cast<double>(j);
        }
        if (total <= 0.0) {
            continue;
        }
        const double hz = moment / total * binHz_;
        bool near = hz < lowBin_ * binHz_ || hz > highBin_ * binHz_;
        for (std::size_t i = 0; i < wide && !near; ++i) {
            near = std::abs(peaks_[i].frequency - hz) < kCrowdedApartHz;
        }
        if (!near) {
            crowded_.push_back({hz, r});
        }
    }
    for (std::size_t i = 0; i < crowded_.size(); ++i) {
        bool idleTone = false;
        for (std::size_t j = 0; j < crowded_.size() && !idleTone; ++j) {
            const double apart = std::abs(crowded_[i].first - crowded_[j].first);
            const double ratio = crowded_[i].second / crowded_[j].second;
            idleTone =
                i != j && std::abs(apart - 62.5) < 1.5 * binHz_ && ratio > 0.5 && ratio < 2.0;
        }
        if (idleTone) {
            continue;
        }
        SpectralPeak peak;
        peak.frequency = crowded_[i].first;
        peak.snrDb = SnrDb(peak.frequency);
        peaks_.push_back(peak);
    }
    std::sort(
        peaks_.begin() + static_cast<std::ptrdiff_t>(0), peaks_.end(),
        [](const SpectralPeak& a, const SpectralPeak& b) { return a.frequency < b.frequency; });
}

bool SignalDetector::Lines(std::size_t k, std::size_t w, double total) const {
    // The narrow lines (tones) in the trace: local maxima whose neighbours hold nearly all the
    // power around them.
    double inLines = 0.0;
    std::array<std::pair<double, std::size_t>, 2> strongest{};
    int count = 0;
    for (std::size_t j = k - w; j <= k + w; ++j) {
        const double e = Excess(j);
        if (e <= 0.0 || e < Excess(j - 1) || e <= Excess(j + 1)) {
            continue;
        }
        const double core = Excess(j - 1) + e + Excess(j + 1);
        double around = 0.0;
        for (std::size_t i = j - 4; i <= j + 4; ++i) {
            around += Excess(i);
        }
        if (core < kLineShape * around) {
            continue;
        }
        inLines += core;
        ++count;
        if (core > strongest[0].first) {
            strongest[1] = strongest[0];
            strongest[0] = {core, j};
        } else if (core > strongest[1].first) {
            strongest[1] = {core, j};
        }
    }
    if (inLines < kLineShare * total) {
        return false;
    }
    // The two idle tones of BPSK31 or BPSK63 (or QPSK31's idle), about equally strong.
    if (strongest[1].first > 0.25 * strongest[0].first &&
        strongest[0].first + strongest[1].first > kLineShare * total) {
        const double apart = std::abs(static_cast<double>(strongest[0].second) -
                                      static_cast<double>(strongest[1].second)) *
                             binHz_;
        if (std::abs(apart - 31.25) < 1.5 * binHz_ || std::abs(apart - 62.5) < 1.5 * binHz_) {
            return false;
        }
    }
    return count > 0;
}

double SignalDetector::LevelOverNoiseDb(double hz) const {
    const auto k = static_cast<std::size_t>(std::max(0.0, std::round(hz / binHz_)));
    if (k < lowBin_ || k > highBin_ || frames_ == 0 || band_[k] <= 0.0) {
        return -99.0;
    }
    return 10.0 * std::log10(band_[k]);
}

double SignalDetector::SnrDb(double hz) const {
    const auto w = static_cast<std::size_t>(std::max(1.0, std::round(kHalfWidthHz / binHz_)));
    const auto k = static_cast<std::size_t>(std::max(0.0, std::round(hz / binHz_)));
    if (k < w || k + w >= power_.size() || frames_ == 0) {
        return -99.0;
    }
    double excess = 0.0;
    double noise = 0.0;
    for (std::size_t j = k - w; j <= k + w; ++j) {
        excess += power_[j] - floor_[j];
        noise += floor_[j];
    }
    noise /= static_cast<double>(2 * w + 1);
    if (excess <= 0.0 || noise <= 0.0) {
        return -99.0;
    }
    return 10.0 * std::log10(excess / noise * binHz_ / 3000.0);
}

}  // namespace varkona
