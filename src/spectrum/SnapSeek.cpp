#include "spectrum/SnapSeek.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace varkona {

namespace {

int Rnd(double x) {
    return static_cast<int>(x + 0.5);
}
int Trunc(double x) {
    return static_cast<int>(x);
}

}  // namespace

double SnapToSignal(const LevelHistory& h, int bin, const SnapOptions& o) {
    const double rate = o.sampleRate;
    const double plain = bin * rate / 2048.0;
    const bool applies = bin > 49 && bin < 976 && (o.seeking || (bin > 9 && o.snapOn && !o.pactor));
    if (!applies) {
        return plain;
    }
    // A 62.5-baud signal is twice as wide: its peak and its surroundings are
    // looked for twice as far out.
    const double reach = o.wide ? 2.0 : 1.0;
    float peak = h.LevelAt(bin);
    for (int i = 1; i <= Rnd(reach * 32768.0 / rate); ++i) {
        peak = std::max(peak,
                        std::max(std::trunc(h.LevelAt(bin - i)), std::trunc(h.LevelAt(bin + i))));
    }
    const int first = Trunc(reach * 40960.0 / rate);
    const int last = Rnd(reach * 73728.0 / rate);
    double noise = 0;
    for (int j = first; j <= last; ++j) {
        noise += h.LevelAt(bin - j) + h.LevelAt(bin + j);
    }
    noise /= 2.0 * (last - first + 1);
    // Centre of symmetry: the point where the spectrum mirrors best.
    const int s = Trunc(44100.0 / rate);
    // Mirror span: about 54 Hz, enough to see the far tone of a 31.25-baud idle
    // signal from either tone; 62.5-baud signals need about 80 Hz.
    const double tMax = Trunc((o.wide ? 163840.0 : 110250.0) / rate);
    const int lo = std::max(0, bin - s - Trunc(tMax) - 2);
    const int hi = std::min(kSpectrumBins - 1, bin + s + Trunc(tMax) + 2);
    // The floor: the median level over the mirrored stretch, which a signal
    // narrower than the stretch cannot lift.
    std::vector<float> stretch;
    stretch.reserve(static_cast<std::size_t>(hi - lo + 1));
    for (int k = lo; k <= hi; ++k) {
        stretch.push_back(h.LevelAt(k));
    }
    const auto mid = stretch.begin() + static_cast<std::ptrdiff_t>(stretch.size() / 2);
    std::nth_element(stretch.begin(), mid, stretch.end());
    const double floorDb = *mid;
    // The surroundings 20..36 Hz out hold the far tone of an idle signal clicked
    // beside its centre; the floor over the wider stretch does not.
    if (peak - std::min(noise, floorDb) < 6.0) {
        return plain;
    }
    // Levels above the floor in dB, computed once for the bins the search touches.
    std::array<double, kSpectrumBins> amp{};
    for (int k = lo; k <= hi; ++k) {
        amp[static_cast<std::size_t>(k)] = std::max(0.0, h.LevelAt(k) - floorDb);
    }
    auto amplitudeAt = [&](double x) {
        const int a = static_cast<int>(std::floor(x));
        const double u = amp[static_cast<std::size_t>(std::clamp(a, lo, hi))];
        const double v = amp[static_cast<std::size_t>(std::clamp(a + 1, lo, hi))];
        return u + (v - u) * (x - a);
    };
    double best = bin;
    double bestE = 1e60;
    // Counted steps keep the 0.3-bin grid free of accumulated rounding.
    const int rSteps = Trunc(2.0 * s / 0.3 + 1e-9);
    const int tSteps = Trunc(tMax / 0.3 + 1e-9);
    for (int ri = 0; ri <= rSteps; ++ri) {
        const double r = bin - s + 0.3 * ri;
        double e = 0;
        for (int ti = 0; ti <= tSteps; ++ti) {
            const double t = 0.3 * ti;
            const double d = amplitudeAt(r + t) - amplitudeAt(r - t);
            e += d * d;
        }
        if (e < bestE) {
            bestE = e;
            best = r;
        }
    }
    // An idle signal is two tones one baud apart, and each tone on its own is
    // symmetric too. When the best point is one of two such tones, the centre
    // lies half way between them.
    const double spacing = (o.wide ? 62.5 : 31.25) * 2048.0 / rate;
    auto peakNear = [&](double x) -> std::optional<double> {
        const int c = static_cast<int>(std::lround(x));
        int p = c;
        for (int k = c - 1; k <= c + 1; ++k) {
            if (k > lo && k < hi &&
                amp[static_cast<std::size_t>(k)] > amp[static_cast<std::size_t>(p)]) {
                p = k;
            }
        }
        if (p <= lo || p >= hi) {
            return std::nullopt;
        }
        const double a = amp[static_cast<std::size_t>(p - 1)];
        const double b = amp[static_cast<std::size_t>(p)];
        const double c2 = amp[static_cast<std::size_t>(p + 1)];
        if (b < 3.0 || b < a || b < c2) {
            return std::nullopt;  // no tone standing out of the floor here
        }
        const double denom = a - 2 * b + c2;
        return denom < 0 ? p + 0.5 * (a - c2) / denom : p;
    };
    if (const auto here = peakNear(best)) {
        const auto below = peakNear(*here - spacing);
        const auto above = peakNear(*here + spacing);
        // Exactly one partner, with a dip between: the pair's centre.
        if (below.has_value() != above.has_value()) {
            const double other = below ? *below : *above;
            const double dip = amplitudeAt(0.5 * (*here + other));
            if (dip + 3.0 < std::min(amplitudeAt(*here), amplitudeAt(other))) {
                best = 0.5 * (*here + other);
            }
        }
    }
    return best * rate / 2048.0;
}

void SeekSums::Compute(const LevelHistory& h, int sampleRate) {
    const int w = Rnd(32768.0 / sampleRate);
    std::array<double, kSpectrumBins> level{};
    for (int k = 0; k < kSpectrumBins; ++k) {
        level[static_cast<std::size_t>(k)] = h.LevelAt(k);
    }
    for (int c = 0; c < kSpectrumBins; ++c) {
        double sum = 0;
        if (c >= w && c < kSpectrumBins - w) {
            for (int j = -w; j <= w; ++j) {
                sum += level[static_cast<std::size_t>(c + j)];
            }
        }
        s_[static_cast<std::size_t>(c)] = sum;
    }
    for (int k = 0; k < kSpectrumBins; ++k) {
        double sum = 0;
        if (k >= w && k < kSpectrumBins - w) {
            for (int l = -w; l <= w; ++l) {
                sum += (w - std::abs(l)) * s_[static_cast<std::size_t>(k + l)];
            }
        }
        t_[static_cast<std::size_t>(k)] = sum;
    }
}

bool SeekSums::SignalTest(const LevelHistory& h, int i, int sampleRate, bool bpsk63) const {
    if (i < 3 || i >= kSpectrumBins - 3) {
        return false;
    }
    auto t = [&](int k) { return t_[static_cast<std::size_t>(k)]; };
    const bool peak = t(i) > t(i - 1) && t(i - 1) > t(i - 2) && t(i - 2) > t(i - 3) &&
                      t(i) > t(i + 1) && t(i + 1) > t(i + 2) && t(i + 2) > t(i + 3);
    return peak && h.SignalToNoiseAt(i, sampleRate, bpsk63) > 8.0f;
}

void Seeker::Start(int direction, double transmitFrequency, int sampleRate) {
    stepSize_ = 8;
    position_ = Rnd(transmitFrequency * 2048.0 / sampleRate);
    direction_ = direction;
}

void Seeker::Advance(FrequencyMode freqMode) {
    const int move = direction_ * stepSize_;
    position_ += freqMode == FrequencyMode::LowerSideband ? -move : move;
    stepSize_ = 1;
}

void Seeker::Step(const StepContext& ctx, const Tune& tune) {
    if (direction_ == 0 || ctx.history == nullptr) {
        return;
    }
    const LevelHistory& h = *ctx.history;
    sums_.Compute(h, ctx.sampleRate);
    // The band ends at bin 1023 however wide the window is.
    const int width = std::min(ctx.clientWidth, kSpectrumBins);
    const int lowEdge = 10;
    const int highEdge = width - 10;
    const SnapOptions snap{ctx.sampleRate, true, ctx.snapOn, false, ctx.bpsk63};
    auto found = [&] { return sums_.SignalTest(h, position_, ctx.sampleRate, ctx.bpsk63); };
    if (!ctx.continuous) {
        for (;;) {
            Advance(ctx.freqMode);
            if (position_ < lowEdge || position_ > highEdge) {
                direction_ = 0;
                return;
            }
            if (found()) {
                tune(SnapToSignal(h, position_, snap));
                direction_ = 0;
                return;
            }
        }
    }
    for (int n = 0; n < ctx.animationSpeed && direction_ != 0; ++n) {
        Advance(ctx.freqMode);
        if (position_ < lowEdge) {
            position_ = lowEdge;
            direction_ = -direction_;
        } else if (position_ > highEdge) {
            position_ = highEdge;
            direction_ = -direction_;
        }
        tune(SnapToSignal(h, position_, snap));
        if (found()) {
            tune(SnapToSignal(h, position_, snap));
            direction_ = 0;
        }
    }
}

std::optional<double> Seeker::ScanStep(const StepContext& ctx, const Tune& passing) {
    if (direction_ == 0 || ctx.history == nullptr) {
        return std::nullopt;
    }
    const LevelHistory& h = *ctx.history;
    sums_.Compute(h, ctx.sampleRate);
    const int width = std::min(ctx.clientWidth, kSpectrumBins);
    const int lowEdge = 10;
    const int highEdge = width - 10;
    const SnapOptions snap{ctx.sampleRate, true, ctx.snapOn, false};
    for (int n = 0; n < ctx.animationSpeed; ++n) {
        Advance(ctx.freqMode);
        if (position_ < lowEdge) {
            position_ = highEdge;
        } else if (position_ > highEdge) {
            position_ = lowEdge;
        }
        passing(static_cast<double>(position_) * ctx.sampleRate / 2048.0);
        if (sums_.SignalTest(h, position_, ctx.sampleRate, ctx.bpsk63)) {
            direction_ = 0;
            return SnapToSignal(h, position_, snap);
        }
    }
    return std::nullopt;
}

}  // namespace varkona
