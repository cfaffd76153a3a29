#include "spectrum/SnapSeek.h"

#include <algorithm>
#include <cmath>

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
    float peak = h.LevelAt(bin);
    for (int i = 1; i <= Rnd(32768.0 / rate); ++i) {
        peak = std::max(peak,
                        std::max(std::trunc(h.LevelAt(bin - i)), std::trunc(h.LevelAt(bin + i))));
    }
    const int first = Trunc(40960.0 / rate);
    const int last = Rnd(73728.0 / rate);
    double noise = 0;
    for (int j = first; j <= last; ++j) {
        noise += h.LevelAt(bin - j) + h.LevelAt(bin + j);
    }
    noise /= 2.0 * (last - first + 1);
    if (peak - noise < 6.0) {
        return plain;
    }
    // Centre of symmetry: the point where the spectrum mirrors best.
    const int s = Trunc(44100.0 / rate);
    const double tMax = Trunc(110250.0 / rate);
    // Linear amplitudes of the bins the search touches, computed once.
    const int lo = std::max(0, bin - s - Trunc(tMax) - 2);
    const int hi = std::min(kSpectrumBins - 1, bin + s + Trunc(tMax) + 2);
    std::array<double, kSpectrumBins> amp{};
    for (int k = lo; k <= hi; ++k) {
        amp[static_cast<std::size_t>(k)] = std::pow(10.0, (h.LevelAt(k) + 90.0) / 20.0);
    }
    auto amplitudeAt = [&](double x) {
        const int a = static_cast<int>(x);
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

void Seeker::Advance(int freqMode) {
    const int move = direction_ * stepSize_;
    position_ += freqMode == 2 ? -move : move;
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
    const SnapOptions snap{ctx.sampleRate, true, ctx.snapOn, false};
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

}  // namespace varkona
