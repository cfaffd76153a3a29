#include "modem/receive/WeakPskReceiver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "modem/receive/ScopeOutput.h"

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
// A fresh start on a clear signal: the frequency loop pulls in for this many symbols whatever
// the phase loop says, at this share of its gain.
constexpr double kPullInSymbols = 24.0;
constexpr double kPullInShare = 0.5;
// Frequency-locked loop: share of the measured error corrected per symbol.
constexpr double kFllGain = 0.05;
// The frequency loop keeps this share of its gain in weak signals; a clear signal gets
// (1 + kFllBoost) times the gain.
constexpr double kFllFloor = 0.2;
constexpr double kFllBoost = 2.0;
// The frequency loop's gain falls with its reading below this share of the symbol rate, down
// to the floor.
constexpr double kFllGearShare = 0.15;
constexpr double kFllGearFloor = 0.1;
// QPSK31's symbol-to-symbol frequency loop: averaging share and gain per symbol.
constexpr double kSymbolFllWeight = 1.0 / 32.0;
constexpr double kSymbolFllGain = 0.02;
// The frequency loop's low-pass: cutoff beyond half the symbol rate in Hz, length in seconds
// (short, for a quick loop; long enough to shut out a neighbour 100 Hz away).
constexpr double kFllFilterMargin = 20.0;
constexpr double kFllFilterSeconds = 0.128;
// Noise bandwidth of the decimated signal in symbol rates, and the SNR (dB, in a bandwidth of
// kReferenceBand Hz) from which the frequency loop gets more gain and at which it has all of
// it (about -9 and -6.5 dB in 3 kHz).
constexpr double kDecimatorNoiseBand = 6.3;
constexpr double kReferenceBand = 71.25;
constexpr double kFllLowDb = 2.5;
constexpr double kFllFullDb = 4.5;
// Without the decoder's help QPSK31's fourth power alone carries more of the data and noise: it
// waits for a clearer signal.
constexpr double kQpskFllLowDb = 4.0;
constexpr double kQpskFllFullDb = 6.0;
// QPSK31's strength is judged on a longer average, in symbols.
constexpr double kQpskPowerSymbols = 16.0;
// The phase loop counts as locked from this mean cosine of the modulation-free phase error.
constexpr double kLockedLevelBpsk = 0.5;
constexpr double kLockedLevelQpsk = 0.1;
// QPSK31 counts as locked from this symbol SNR (dB) on, and as unlocked this much below it.
constexpr double kQpskLockedSnrDb = 2.5;
constexpr double kQpskLockSpanDb = 1.5;
// How far the receiver follows a signal by itself, in symbol rates either way.
constexpr double kPullRange = 0.5;
// A matched-filtered symbol carries 1/6 of each neighbour.
constexpr float kNeighbourShare = 1.0f / 6.0f;
// Quality scale: symbol SNR (dB) that maps to 0 and to 31.
constexpr double kQualityLowDb = 1.0;
constexpr double kQualityHighDb = 14.0;
constexpr double kQpskQualityOffsetDb = 1.5;
constexpr int kBpskQualityPeriod = 20;
constexpr int kQpskQualityPeriod = 30;
// Scope magnitude: the filtered symbol's power on the fixed-point receiver's scale.
constexpr double kScopePowerScale = 4.0e7;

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
    matched_.SetTaps(ComplexFir::RaisedCosine(
        static_cast<std::size_t>(std::max(2L, std::lround(2.0 * samplesPerSymbol)))));
    // The frequency loop's own low-pass: flat over the signal and the pull range, shut well
    // before a neighbour 100 Hz (three symbol rates) away.
    fllFilter_.SetTaps(ComplexFir::LowPass(
        static_cast<std::size_t>(std::max(4L, std::lround(kFllFilterSeconds * decimatedRate_))),
        (0.5 * baud + kFllFilterMargin) / decimatedRate_));
    fllWeight_ = 1.0 / (kFllSymbols * samplesPerSymbol);
    powerWeight_ = 1.0 / ((qpsk_ ? kQpskPowerSymbols : kFllSymbols) * samplesPerSymbol);
    // A lag of a quarter of a symbol: the sidebands of the power (at twice the error plus and
    // minus the symbol rate) add nothing to the turn, noise a little, and the reach is half
    // (fourth power) or the whole (square) symbol rate either way.
    const auto lag = static_cast<std::size_t>(std::lround(samplesPerSymbol / 4.0));
    square_.Configure(2, lag, fllWeight_);
    fourth_.Configure(4, lag, fllWeight_);
    pullRange_ = kPullRange * baud;
    ResetFilters();
}

void WeakPskReceiver::ResetFilters() {
    decimator_.Reset();
    timing_.Reset();
    bpskDecoder_.Reset();
    qpskDecoder_.Reset();
    varicode_.Reset();
    matched_.Reset();
    fllFilter_.Reset();
    symbolTurn_ = {};
    previousPowered_ = {};
    square_.Reset();
    fourth_.Reset();
    carrier_ = {1.0, 0.0};
    amplitude_ = 0.0;
    noise_ = 0.0;
    symbols_ = 0.0;
    previousSymbol_ = {};
    acquisition_ = {};
    olderPoint_ = {};
    hardPrevious_ = {};
    hardOlder_ = {};
    lock_ = 0.0;
    wideband_ = 0.0;
    inband_ = 0.0;
    ClearQuality();
    silentSymbols_ = 0;
    noReversalRun_ = 0;
    correction_ = 0.0;
    Retune();
}

void WeakPskReceiver::Retune() {
    correction_ = std::clamp(correction_, -pullRange_, pullRange_);
    decimator_.SetFrequency(nominal_ + correction_);
}

double WeakPskReceiver::SignalStrength() const {
    if (wideband_ <= 0.0) {
        return 0.0;
    }
    // Share of the decimated power that passes the frequency loop's low-pass: for noise alone
    // the ratio of the two bandwidths, for a clean signal 1 (tuned or a little off); in
    // between it gives the signal-to-noise ratio in the low-pass's band.
    const double band = baud_ + 2.0 * kFllFilterMargin;
    const double noiseShare = band / (kDecimatorNoiseBand * baud_);
    const double share = inband_ / wideband_;
    const double ratio = (share - noiseShare) / std::max(1.0 - share, 1e-3);
    if (ratio <= 0.0) {
        return 0.0;
    }
    // In a fixed bandwidth, so the loop's noise per second decides at any symbol rate.
    const double db = 10.0 * std::log10(ratio * band / kReferenceBand);
    const double low = qpsk_ && !aided_ ? kQpskFllLowDb : kFllLowDb;
    const double full = qpsk_ && !aided_ ? kQpskFllFullDb : kFllFullDb;
    return std::clamp((db - low) / (full - low), 0.0, 1.0);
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
    return SnrDb(qualityAmplitude_, qualityNoise_);
}

double WeakPskReceiver::SnrDb(double amplitude, double noise) {
    if (noise <= 0.0 || amplitude <= 0.0) {
        return amplitude > 0.0 ? 99.0 : -99.0;
    }
    return 10.0 * std::log10(amplitude * amplitude / (2.0 * noise));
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
    const std::complex<float> y = matched_.Step(x);
    // Power before and after the matched filter: noise mostly stays outside it, the signal
    // passes. Their ratio says how strong the signal is, locked or not, tuned or a little off.
    wideband_ += powerWeight_ * (static_cast<double>(std::norm(x)) - wideband_);

    // Frequency discriminator on the modulation-free power (square for BPSK, fourth power for
    // QPSK) over a lag of a few samples: the average turn is that of the power's spectrum,
    // whose modulation sidebands lie symmetric about twice (four times) the frequency error;
    // with a lag short against the symbol they do not bias it, and it reaches far beyond the
    // symbol rate.
    // Before the matched filter: the filter would weigh the sidebands of a mistuned signal
    // unevenly (idle is two tones half the symbol rate either side) and pull towards one.
    const std::complex<double> wide(fllFilter_.Step(x));
    inband_ += powerWeight_ * (std::norm(wide) - inband_);
    square_.Step(wide);
    if (qpsk_) {
        fourth_.Step(wide);
    }

    std::complex<float> symbol;
    if (timing_.Process({&y, 1}, {&symbol, 1}) != 0) {
        Symbol(symbol);
    }
}

void WeakPskReceiver::Symbol(std::complex<float> s) {
    if (std::norm(s) == 0.0f) {
        // Digital silence: nothing to learn from, and nothing to decide but idle. It is no
        // signal either: the quality falls to 0 after a period of it.
        varicode_.DecodeBit(qpsk_ ? qpskDecoder_.Step({}) : bpskDecoder_.Step(0.0f));
        if (++silentSymbols_ >= (qpsk_ ? kQpskQualityPeriod : kBpskQualityPeriod)) {
            ClearQuality();
        }
        return;
    }
    silentSymbols_ = 0;
    if (symbols_ < kAcquisitionSymbols) {
        // Start the carrier from the modulation-free average of the first symbols.
        const std::complex<double> square = std::complex<double>(s) * std::complex<double>(s);
        acquisition_ += qpsk_ ? square * square : square;
        const double order = qpsk_ ? 4.0 : 2.0;
        carrier_ = std::polar(1.0, std::arg(acquisition_) / order);
    }
    const std::complex<double> y = std::complex<double>(s) * std::conj(carrier_);
    const double scale = amplitude_ > 1e-9 ? amplitude_ : 1e-9;
    // Sequence decoding of the normalised symbol.
    const std::complex<float> normalised(static_cast<float>(y.real() / scale),
                                         static_cast<float>(y.imag() / scale));
    const int bit = qpsk_ ? qpskDecoder_.Step(normalised) : bpskDecoder_.Step(normalised.real());
    varicode_.DecodeBit(bit);
    // The decoder's best path names this symbol and the one before: with the code's help in
    // QPSK31 (two candidates instead of four), with the neighbours' share in both.
    static constexpr std::complex<double> kQuarters[] = {
        {1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    std::complex<double> point;
    std::complex<double> previous;
    const std::complex<double> hard = qpsk_ && std::abs(y.imag()) > std::abs(y.real())
                                          ? std::complex<double>{0.0, y.imag() >= 0.0 ? 1.0 : -1.0}
                                          : std::complex<double>{y.real() >= 0.0 ? 1.0 : -1.0, 0.0};
    if (!aided_) {
        point = hard;
        previous = hardPrevious_;
    } else if (qpsk_) {
        point = kQuarters[qpskDecoder_.Quarter() & 3];
        previous = kQuarters[qpskDecoder_.PreviousQuarter() & 3];
    } else {
        point = {static_cast<double>(bpskDecoder_.Sign()), 0.0};
        previous = {static_cast<double>(bpskDecoder_.PreviousSign()), 0.0};
    }
    // The matched filter leaves a sixth of each neighbour in a symbol. With this symbol's
    // decision both neighbours of the previous one are known, so the loops learn from the
    // previous symbol against what the filter makes of it: with QPSK's quarter-turn steps the
    // neighbours' share lies at right angles, which is no phase error.
    symbols_ += 1.0;
    const double weight = std::max(1.0 / symbols_, 1.0 / kLevelSymbols);
    double error = 0.0;
    if (symbols_ > 1.0) {
        const std::complex<double> expected =
            previous + static_cast<double>(kNeighbourShare) * (olderPoint_ + point);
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
        // The quality reads the symbols against the nearest points, whatever the code: a
        // signal shows as one even where the decoder's map does not fit it (QPSK31 with the
        // other sideband), as in the standard receiver.
        const std::complex<double> guessed =
            hardPrevious_ + static_cast<double>(kNeighbourShare) * (hardOlder_ + hard);
        const double guessedSize = std::max(std::abs(guessed), 1e-9);
        const std::complex<double> against = std::complex<double>(previousSymbol_) *
                                             std::conj(carrier_) * std::conj(guessed) / guessedSize;
        qualitySymbols_ += 1.0;
        const double qualityWeight = std::max(1.0 / qualitySymbols_, 1.0 / kLevelSymbols);
        qualityAmplitude_ += qualityWeight * (against.real() / guessedSize - qualityAmplitude_);
        qualityNoise_ += qualityWeight * (against.imag() * against.imag() - qualityNoise_);
    }
    olderPoint_ = previous;
    hardOlder_ = hardPrevious_;
    hardPrevious_ = hard;

    // Phase-locked loop: phase now, frequency through the oscillator.
    const double dphi = (qpsk_ ? kQpskPhaseGain : kPhaseGain) * error;
    carrier_ *= std::complex<double>(std::cos(dphi), std::sin(dphi));
    carrier_ /= std::abs(carrier_);
    // A fresh start on a clear BPSK signal (the channel moved onto a station): for its first
    // symbols the frequency loop pulls in whatever the phase loop's lock says, and the phase
    // loop only follows the phase (one that still slips would push the frequency the same way
    // twice). The frequency loop reads a steady carrier offset at once; the phase loop alone
    // would take a second or two over a few hertz. In noise nothing changes.
    const double strength = SignalStrength();
    // (BPSK only: QPSK31's fourth power carries more of the data and would pull it beside a
    // transmission that starts without an idle.)
    const double pullIn = !qpsk_ && symbols_ <= kPullInSymbols ? strength : 0.0;
    correction_ += (1.0 - pullIn) * (qpsk_ ? kQpskFrequencyGain : kFrequencyGain) * error * baud_ /
                   (2.0 * std::numbers::pi);
    // Frequency-locked loop, trusted as far as the discriminator output is coherent.
    {
        // In QPSK the square measures the idle and the fourth power the data; each counts as
        // far as it is steady.
        // (Without the decoder's help QPSK31 reads the fourth power alone.)
        double coherence = qpsk_ && !aided_ ? 0.0 : square_.Coherence();
        double hz = qpsk_ && !aided_ ? 0.0 : square_.CyclesPerSample() * decimatedRate_;
        if (qpsk_) {
            const double c4 = fourth_.Coherence();
            const double sum = coherence + c4;
            if (sum > 0.0) {
                hz = (coherence * hz + c4 * fourth_.CyclesPerSample() * decimatedRate_) / sum;
            }
            coherence = std::max(coherence, c4);
        }
        // Once the phase loop holds the carrier it is far more precise: the frequency loop
        // only helps while it does not. In QPSK31 the modulation-free phase error says little about
        // a loop that turns by a quarter per symbol against the signal; the symbol SNR along the
        // decoder's path tells.
        const double unlocked = std::max(
            pullIn,
            qpsk_ && !aided_ ? std::clamp((kLockedLevelQpsk - lock_) / kLockedLevelQpsk, 0.0, 1.0)
            : qpsk_ ? std::clamp((kQpskLockedSnrDb - SnrDb(amplitude_, noise_)) / kQpskLockSpanDb,
                                 0.0, 1.0)
                    : std::clamp((kLockedLevelBpsk - lock_) / kLockedLevelBpsk, 0.0, 1.0));
        // A weak signal keeps a share of the gain; a clear one is pulled in fast, within the
        // idle that starts a transmission.
        const double floor = qpsk_ && !aided_ ? 0.0 : kFllFloor;
        const double gain =
            kFllGain * (floor + (1.0 - floor) * strength) * (1.0 + kFllBoost * strength);
        // Large errors are pulled in fast, small ones gently: near the carrier the loop's own
        // noise would otherwise keep the phase loop from taking hold.
        const double geared =
            aided_ ? std::clamp(std::abs(hz) / (kFllGearShare * baud_), kFllGearFloor, 1.0) : 1.0;
        const double gear = pullIn + (1.0 - pullIn) * geared;
        // Pulling in at full gain the loop would overshoot: its reading lags by a few symbols.
        const double share = 1.0 - (1.0 - kPullInShare) * pullIn;
        correction_ += share * gain * gear * coherence * unlocked * hz;
        // QPSK31: the fourth power's turn from symbol to symbol, averaged over many symbols,
        // finds a small error (up to an eighth of the symbol rate) in signals far too weak for
        // the loop above, where the phase loop cannot pull in by itself.
        if (qpsk_ && aided_) {
            const std::complex<double> v(s);
            const std::complex<double> v2 = v * v;
            const std::complex<double> v4 = v2 * v2;
            const double size = std::abs(v4);
            const std::complex<double> powered = size > 0.0 ? v4 / std::pow(size, 0.75) : v4;
            symbolTurn_ += kSymbolFllWeight * (powered * std::conj(previousPowered_) - symbolTurn_);
            previousPowered_ = powered;
            const double fine = std::arg(symbolTurn_) * baud_ / (2.0 * std::numbers::pi * 4.0);
            correction_ += kSymbolFllGain * unlocked * fine;
        }
    }
    Retune();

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

void WeakPskReceiver::ClearQuality() {
    signalQuality_ = 0;
    qualityCount_ = 0;
    qualityAmplitude_ = 0.0;
    qualityNoise_ = 0.0;
    qualitySymbols_ = 0.0;
}

void WeakPskReceiver::UpdateQuality(bool reversal) {
    noReversalRun_ = reversal ? 0 : noReversalRun_ + 1;
    const int period = qpsk_ ? kQpskQualityPeriod : kBpskQualityPeriod;
    if (++qualityCount_ < period) {
        return;
    }
    qualityCount_ = 0;
    // Sliced to four points, noise shows less of itself in QPSK: its estimate reads higher.
    const double db = SymbolSnrDb() - (qpsk_ ? kQpskQualityOffsetDb : 0.0);
    double q = (db - kQualityLowDb) * 31.0 / (kQualityHighDb - kQualityLowDb);
    q = std::clamp(q, 0.0, 31.0);
    // A plain carrier is no BPSK signal.
    if (!qpsk_ && noReversalRun_ >= period) {
        q = 0.0;
    }
    signalQuality_ = static_cast<int>(q);
}

}  // namespace varkona
