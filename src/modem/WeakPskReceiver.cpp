#include "modem/WeakPskReceiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modem/ScopeOutput.h"

namespace varkona {

namespace {

constexpr double kSamplesPerSymbol = 16.0;
// Decimation low-pass: cutoff in symbol rates, length in decimation factors.
constexpr double kDecimatorCutoff = 3.0;
constexpr int kDecimatorLength = 6;
// Averaging time constants, in symbols.
constexpr double kTimingSymbols = 32.0;
constexpr double kFllSymbols = 4.0;
constexpr double kLevelSymbols = 24.0;
// Phase-locked loop: phase gain per symbol and frequency gain (radians per symbol per radian).
constexpr double kPhaseGain = 0.2;
constexpr double kFrequencyGain = 0.01;
// QPSK decides among four phases: a quieter loop.
constexpr double kQpskPhaseGain = 0.2;
constexpr double kQpskFrequencyGain = 0.01;
// Symbols over which the first carrier phase is averaged before the loop takes over.
constexpr double kAcquisitionSymbols = 8.0;
// Frequency-locked loop: share of the measured error corrected per symbol.
constexpr double kFllGain = 0.05;
// Share of the decimated power that passes the matched filter for noise alone and for a clean
// signal, and the in-band SNR (dB) from which the QPSK frequency loop starts to act and at
// which it acts fully (about -9 and -6 dB in 3 kHz at 31.25 baud).
constexpr double kNoiseShare = 0.13;
constexpr double kSignalShare = 0.75;
constexpr double kFllLowDb = 3.0;
constexpr double kFllFullDb = 6.0;
// The phase loop counts as locked from this mean cosine of the modulation-free phase error.
constexpr double kLockedLevelBpsk = 0.5;
constexpr double kLockedLevelQpsk = 0.1;
// How far the receiver follows a signal by itself, in symbol rates either way.
constexpr double kPullRange = 0.5;
// A matched-filtered symbol carries 1/6 of each neighbour.
constexpr float kNeighbourShare = 1.0f / 6.0f;
// Quality scale: symbol SNR (dB) that maps to 0 and to 31.
constexpr double kQualityLowDb = 2.0;
constexpr double kQualityHighDb = 15.0;
constexpr int kBpskQualityPeriod = 20;
constexpr int kQpskQualityPeriod = 30;
// Scope magnitude: the filtered symbol's power on the fixed-point receiver's scale.
constexpr double kScopePowerScale = 1.0e4;

}  // namespace

WeakPskReceiver::WeakPskReceiver(int channel, int sampleRate, double frequency, double baud)
    : channel_(channel), sampleRate_(sampleRate), nominal_(frequency), baud_(baud) {
    varicode_.SetOutput(nullptr, channel);
    bpskDecoder_.SetNeighbourShare(kNeighbourShare);
    qpskDecoder_.SetNeighbourShare(kNeighbourShare);
    Configure();
}

void WeakPskReceiver::SetFrequency(double hz) {
    nominal_ = hz;
    Retune();
}

void WeakPskReceiver::SetSampleRate(int hz) {
    sampleRate_ = hz;
    Configure();
}

void WeakPskReceiver::SetBaud(double baud) {
    if (baud == baud_) {
        return;
    }
    baud_ = baud;
    Configure();
}

void WeakPskReceiver::SetQpsk(bool qpsk) {
    if (qpsk == qpsk_) {
        return;
    }
    qpsk_ = qpsk;
    Configure();
}

void WeakPskReceiver::Configure() {
    const double baud = std::clamp(baud_, 10.0, 250.0);
    const int rate = std::max(sampleRate_, 1000);
    const int factor =
        std::max(1, static_cast<int>(std::lround(rate / (kSamplesPerSymbol * baud))));
    decimator_.Configure(rate, factor, kDecimatorCutoff * baud, kDecimatorLength * factor);
    decimatedRate_ = static_cast<double>(rate) / factor;
    const double samplesPerSymbol = decimatedRate_ / baud;
    timing_.Configure(samplesPerSymbol, kTimingSymbols);
    // Matched filter: the cosine-shaped symbol spans two symbol periods.
    const auto length = static_cast<std::size_t>(std::max(2L, std::lround(2.0 * samplesPerSymbol)));
    matched_.assign(length, 0.0f);
    double sum = 0.0;
    for (std::size_t k = 0; k < length; ++k) {
        const double x = (static_cast<double>(k) + 0.5) / static_cast<double>(length);
        const double h = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * x));
        matched_[k] = static_cast<float>(h);
        sum += h;
    }
    for (float& h : matched_) {
        h = static_cast<float>(h / sum);
    }
    line_.assign(2 * length, {});
    fllWeight_ = 1.0 / (kFllSymbols * samplesPerSymbol);
    // A lag of half a symbol (BPSK) or a quarter (QPSK): the discriminator reaches half the
    // symbol rate either way.
    fllLag_ = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::lround(samplesPerSymbol / (qpsk_ ? 4.0 : 2.0))), 1,
        kMaxFllLag);
    pullRange_ = kPullRange * baud;
    ResetFilters();
}

void WeakPskReceiver::ResetFilters() {
    decimator_.Reset();
    timing_.Reset();
    bpskDecoder_.Reset();
    qpskDecoder_.Reset();
    varicode_.Reset();
    std::fill(line_.begin(), line_.end(), std::complex<float>{});
    linePos_ = 0;
    powered_.fill({});
    poweredPos_ = 0;
    fll_ = {};
    fllMagnitude_ = 0.0;
    carrier_ = {1.0, 0.0};
    amplitude_ = 0.0;
    noise_ = 0.0;
    symbols_ = 0.0;
    previousSymbol_ = {};
    acquisition_ = {};
    previousPoint_ = {};
    olderPoint_ = {};
    lock_ = 0.0;
    wideband_ = 0.0;
    inband_ = 0.0;
    qualityCount_ = 0;
    noReversalRun_ = 0;
    signalQuality_ = 0;
    correction_ = 0.0;
    Retune();
}

void WeakPskReceiver::Retune() {
    correction_ = std::clamp(correction_, -pullRange_, pullRange_);
    decimator_.SetFrequency(nominal_ + correction_);
}

double WeakPskReceiver::QpskFllStrength() const {
    if (wideband_ <= 0.0) {
        return 0.0;
    }
    // Share of the power inside the matched filter: kNoiseShare for noise alone, kSignalShare
    // for a clean signal; in between it gives the signal-to-noise ratio in the filter's band.
    const double share = inband_ / wideband_;
    const double ratio = (share - kNoiseShare) / std::max(kSignalShare - share, 1e-3);
    if (ratio <= 0.0) {
        return 0.0;
    }
    const double db = 10.0 * std::log10(ratio);
    return std::clamp((db - kFllLowDb) / (kFllFullDb - kFllLowDb), 0.0, 1.0);
}

std::int32_t WeakPskReceiver::PhaseOffsetEstimate() const {
    const double units = -correction_ * kAfcUnitsPerHertz;
    return static_cast<std::int32_t>(std::clamp(units, -2147483647.0, 2147483647.0));
}

void WeakPskReceiver::SetPhaseOffsetEstimate(std::int32_t value) {
    correction_ = -static_cast<double>(value) / kAfcUnitsPerHertz;
    Retune();
}

double WeakPskReceiver::SymbolSnrDb() const {
    if (noise_ <= 0.0 || amplitude_ <= 0.0) {
        return amplitude_ > 0.0 ? 99.0 : -99.0;
    }
    return 10.0 * std::log10(amplitude_ * amplitude_ / (2.0 * noise_));
}

void WeakPskReceiver::Process(std::span<const std::int16_t> samples) {
    std::size_t at = 0;
    while (at < samples.size()) {
        const std::size_t want = std::min<std::size_t>(
            samples.size() - at, static_cast<std::size_t>(decimator_.SamplesToNextOutput()));
        std::complex<float> x;
        std::size_t consumed = 0;
        const std::size_t produced =
            decimator_.Process(samples.subspan(at, want), {&x, 1}, consumed);
        at += consumed;
        if (produced != 0) {
            Decimated(x);
        }
    }
}

void WeakPskReceiver::Decimated(std::complex<float> x) {
    // Matched filter.
    const std::size_t length = matched_.size();
    line_[linePos_] = x;
    line_[linePos_ + length] = x;
    linePos_ = linePos_ + 1 == length ? 0 : linePos_ + 1;
    const std::complex<float>* s = line_.data() + linePos_;
    float re = 0.0f;
    float im = 0.0f;
    for (std::size_t k = 0; k < length; ++k) {
        re += matched_[k] * s[k].real();
        im += matched_[k] * s[k].imag();
    }
    const std::complex<float> y(re, im);
    // Power before and after the matched filter: noise mostly stays outside it, the signal
    // passes. Their ratio says how strong the signal is, locked or not, tuned or a little off.
    wideband_ += fllWeight_ * 0.25 * (static_cast<double>(std::norm(x)) - wideband_);
    inband_ += fllWeight_ * 0.25 * (static_cast<double>(std::norm(y)) - inband_);

    // Frequency discriminator on the modulation-free power (square for BPSK, fourth power for
    // QPSK), magnitude-weighted, over a short lag so it reaches far beyond the symbol rate.
    const float magnitude = std::abs(y);
    std::complex<float> powered{};
    if (magnitude > 0.0f) {
        const std::complex<float> unit = y / magnitude;
        const std::complex<float> square = unit * unit;
        powered = magnitude * (qpsk_ ? square * square : square);
    }
    const std::complex<float> lagged = powered_[poweredPos_];
    powered_[poweredPos_] = powered;
    poweredPos_ = poweredPos_ + 1 >= fllLag_ ? 0 : poweredPos_ + 1;
    const std::complex<double> turn(powered * std::conj(lagged));
    fll_ += fllWeight_ * (turn - fll_);
    fllMagnitude_ += fllWeight_ * (std::abs(turn) - fllMagnitude_);

    std::complex<float> symbol;
    if (timing_.Process({&y, 1}, {&symbol, 1}) != 0) {
        Symbol(symbol);
    }
}

void WeakPskReceiver::Symbol(std::complex<float> s) {
    if (std::norm(s) == 0.0f) {
        // Digital silence: nothing to learn from, and nothing to decide but idle.
        varicode_.DecodeBit(qpsk_ ? qpskDecoder_.Step({}) : bpskDecoder_.Step(0.0f));
        return;
    }
    if (symbols_ < kAcquisitionSymbols) {
        // Start the carrier from the modulation-free average of the first symbols.
        const std::complex<double> square = std::complex<double>(s) * std::complex<double>(s);
        acquisition_ += qpsk_ ? square * square : square;
        const double order = qpsk_ ? 4.0 : 2.0;
        carrier_ = std::polar(1.0, std::arg(acquisition_) / order);
    }
    const std::complex<double> y = std::complex<double>(s) * std::conj(carrier_);
    // Nearest constellation point: +-1 for BPSK, +-1 or +-j for QPSK.
    std::complex<double> point;
    if (qpsk_ && std::abs(y.imag()) > std::abs(y.real())) {
        point = {0.0, y.imag() >= 0.0 ? 1.0 : -1.0};
    } else {
        point = {y.real() >= 0.0 ? 1.0 : -1.0, 0.0};
    }
    // The matched filter leaves a sixth of each neighbour in a symbol. With this symbol's
    // tentative decision both neighbours of the previous one are known, so the loops learn
    // from the previous symbol against what the filter makes of it: with QPSK's quarter-turn
    // steps the neighbours' share lies at right angles, which is no phase error.
    symbols_ += 1.0;
    const double weight = std::max(1.0 / symbols_, 1.0 / kLevelSymbols);
    double error = 0.0;
    if (symbols_ > 1.0) {
        const std::complex<double> expected =
            previousPoint_ + static_cast<double>(kNeighbourShare) * (olderPoint_ + point);
        const double size = std::max(std::abs(expected), 1e-9);
        const std::complex<double> rotated = std::complex<double>(previousSymbol_) *
                                             std::conj(carrier_) * std::conj(expected) / size;
        amplitude_ += weight * (rotated.real() / size - amplitude_);
        const double m = std::abs(rotated);
        const std::complex<double> u = m > 0.0 ? rotated / m : std::complex<double>{};
        const std::complex<double> u2 = u * u;
        lock_ += weight * ((qpsk_ ? (u2 * u2).real() : u2.real()) - lock_);
        noise_ += weight * (rotated.imag() * rotated.imag() - noise_);
        error = std::clamp(rotated.imag() / std::max(amplitude_ * size, 1e-9), -1.0, 1.0);
    }
    olderPoint_ = previousPoint_;
    previousPoint_ = point;
    const double scale = amplitude_ > 1e-9 ? amplitude_ : 1e-9;

    // Phase-locked loop: phase now, frequency through the oscillator.
    const double dphi = (qpsk_ ? kQpskPhaseGain : kPhaseGain) * error;
    carrier_ *= std::complex<double>(std::cos(dphi), std::sin(dphi));
    carrier_ /= std::abs(carrier_);
    correction_ +=
        (qpsk_ ? kQpskFrequencyGain : kFrequencyGain) * error * baud_ / (2.0 * std::numbers::pi);
    // Frequency-locked loop, trusted as far as the discriminator output is coherent.
    if (fllMagnitude_ > 0.0) {
        const double order = qpsk_ ? 4.0 : 2.0;
        const double hz = std::arg(fll_) * decimatedRate_ /
                          (2.0 * std::numbers::pi * order * static_cast<double>(fllLag_));
        const double coherence = std::abs(fll_) / fllMagnitude_;
        // Once the phase loop holds the carrier it is far more precise: the frequency loop
        // only helps while it does not.
        const double locked = qpsk_ ? kLockedLevelQpsk : kLockedLevelBpsk;
        const double unlocked = std::clamp((locked - lock_) / locked, 0.0, 1.0);
        // QPSK's fourth power turns noisy and data-dependent in weak signals, where the phase
        // loop alone does better: there the frequency loop only acts on a clear signal.
        const double strength = qpsk_ ? QpskFllStrength() : 1.0;
        correction_ += kFllGain * coherence * unlocked * strength * hz;
    }
    Retune();

    // Sequence decoding of the normalised symbol.
    const std::complex<float> normalised(static_cast<float>(y.real() / scale),
                                         static_cast<float>(y.imag() / scale));
    const int bit = qpsk_ ? qpskDecoder_.Step(normalised) : bpskDecoder_.Step(normalised.real());
    varicode_.DecodeBit(bit);

    // Phase scope: the change since the last symbol, in the fixed-point receiver's sense.
    const std::complex<float> change = s * std::conj(previousSymbol_);
    const bool reversal = change.real() < 0.0f;
    previousSymbol_ = s;
    if (scope_ != nullptr) {
        const double turn = -std::arg(change) / (2.0 * std::numbers::pi);
        const auto angle = static_cast<std::int32_t>(static_cast<std::uint32_t>(
            static_cast<std::int64_t>(std::llround(turn * 4294967296.0))));
        const double power = kScopePowerScale * std::norm(s);
        std::int32_t m =
            power >= 1.0 ? 100 * (static_cast<std::int32_t>(std::log10(power)) - 7) : -700;
        if (!qpsk_) {
            m = std::max(m, 10);
        }
        scope_->ScopeValue(channel_, angle, m);
    }
    UpdateQuality(reversal);
}

void WeakPskReceiver::UpdateQuality(bool reversal) {
    noReversalRun_ = reversal ? 0 : noReversalRun_ + 1;
    const int period = qpsk_ ? kQpskQualityPeriod : kBpskQualityPeriod;
    if (++qualityCount_ < period) {
        return;
    }
    qualityCount_ = 0;
    const double db = SymbolSnrDb();
    double q = (db - kQualityLowDb) * 31.0 / (kQualityHighDb - kQualityLowDb);
    q = std::clamp(q, 0.0, 31.0);
    // A plain carrier is no BPSK signal.
    if (!qpsk_ && noReversalRun_ >= period) {
        q = 0.0;
    }
    signalQuality_ = static_cast<int>(q);
}

}  // namespace varkona
