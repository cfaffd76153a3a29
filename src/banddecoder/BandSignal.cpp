#include "banddecoder/BandSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "modem/codec/QpskCode.h"

namespace varkona {

namespace {

constexpr int kSquelchHoldTicks = 4;
// Text held back per receiver while the mode is being found.
constexpr std::size_t kMaxHeld = 4096;
// Text received this long before the squelch opens is let through with it.
constexpr double kLookBackSeconds = 2.0;
constexpr std::size_t kMaxWaiting = 256;
constexpr std::size_t kMaxReplayWaiting = 2048;
constexpr int kLockedQuality = 4;
// Text of a signal kept for comparing it with the others'.
constexpr std::size_t kRecentText = 600;
constexpr double kIdleGapSeconds = 0.55;
// Symbols the classifier looks back over.
constexpr int kWindow = 64;
// Receivers follow a drifting signal by themselves; beyond this offset the tuning moves.
constexpr double kRecentreHz = 3.0;
// A QPSK receiver found this far beside the spectrum's centre of a verified signal, without a
// clear signal, is moved back, at most this often (it needs time to pull in).
constexpr double kSlipHz = 1.5;
constexpr double kRecentreEverySeconds = 3.0;
// After this long a signal's mode is settled from what has been seen.
constexpr double kDecideBySeconds = 20.0;
// Ticks in a row of quarter-turn phase changes on a clear signal that make it QPSK: longer than
// the classifier's window.
constexpr int kQuaternaryTicks = 8;
// Quarter turns among the classifier's window beyond which a signal is FSK (its phase turns a
// quarter turn in every symbol), and the ticks in a row that settle it.
constexpr int kFskQuarters = 54;
constexpr int kFskTicks = 4;

}  // namespace

// How far a BPSK receiver's phase changes stray from 0 or 180 degrees (mean square, in
// radians squared, over about 16 symbols): small when the receiver runs at the signal's rate.
class PhaseSpread : public ScopeOutput {
public:
    void ScopeValue(int, std::int32_t value, std::int32_t) override {
        // Doubling the angle folds 180 degrees onto 0.
        const auto doubled = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 2u);
        const double d = static_cast<double>(doubled) / 4294967296.0 * std::numbers::pi;
        spread_ += (d * d - spread_) / 16.0;
        // Steady phase (a 1 bit) within 45 degrees: data, not idle.
        const auto u = static_cast<std::uint32_t>(value);
        const bool steady = u < (1u << 29) || u > 0u - (1u << 29);
        const std::size_t at = count_ % kWindow;
        if (count_ >= static_cast<std::size_t>(kWindow)) {
            steady_ -= recent_[at];
        }
        recent_[at] = steady ? 1 : 0;
        steady_ += recent_[at];
        // Reversals (beyond 90 degrees) on even and odd symbols.
        const bool reversal = !steady && u >= (1u << 30) && u < 3u * (1u << 30);
        if (count_ >= static_cast<std::size_t>(kWindow)) {
            reversals_[at % 2] -= reversal_[at];
        }
        reversal_[at] = reversal ? 1 : 0;
        reversals_[at % 2] += reversal_[at];
        ++count_;
    }
    double Spread() const { return spread_; }
    // Steady symbols among the last kWindow.
    int Steady() const { return steady_; }
    // A receiver at twice a signal's symbol rate sees its reversals on every other symbol only:
    // false when the reversals of the last kWindow symbols fall on one parity.
    bool ReversalsOnBothParities() const {
        const int a = reversals_[0];
        const int b = reversals_[1];
        return a + b < 8 || 4 * std::min(a, b) >= std::max(a, b);
    }

private:
    double spread_ = 1.0;
    std::array<int, kWindow> recent_{};
    std::array<int, kWindow> reversal_{};
    std::array<int, 2> reversals_{};
    std::size_t count_ = 0;
    int steady_ = 0;
};

// One candidate receiver with its squelch and its text.
struct BandSignal::Trial : CharacterOutput {
    Trial(BandSignal& owner, BandMode mode, bool inverted, int sampleRate, double frequency)
        : owner(owner),
          mode(mode),
          inverted(inverted),
          rx(0, sampleRate, frequency, BandModeBaud(mode)) {
        rx.SetQpsk(mode == BandMode::Qpsk31);
        rx.SetInverted(inverted);
        rx.SetCharacterOutput(this);
    }

    void Character(int, int code) override {
        if (code == 0) {
            return;
        }
        if (owner.squelch_.enabled && !open) {
            // Kept a moment: the signal quality is an average that rises a little after the
            // signal, and text received just before the squelch opens belongs to it.
            if (waiting.size() < (replaying ? kMaxReplayWaiting : kMaxWaiting)) {
                waiting.push_back({static_cast<char>(code), owner.lastTick_, rx.SignalQuality()});
            }
            return;
        }
        Accept(static_cast<char>(code));
    }

    void Accept(char code) {
        if (owner.decided_) {
            owner.text_ += code;
        } else if (held.size() < kMaxHeld) {
            held += code;
        }
    }

    void SquelchStep(const BandSquelch& squelch) {
        if (hold != 0) {
            --hold;
        } else {
            open = false;
        }
        if (rx.SignalQuality() >= 31 - std::clamp(squelch.threshold, 0, 31)) {
            if (!open) {
                // A transmission starts with idle, which decodes to nothing: what came before
                // the last pause was noise.
                std::size_t from = 0;
                if (!waiting.empty() && owner.lastTick_ - waiting.back().tick >= kIdleGapSeconds) {
                    from = waiting.size();
                }
                for (std::size_t i = 1; i < waiting.size(); ++i) {
                    if (waiting[i].tick - waiting[i - 1].tick >= kIdleGapSeconds) {
                        from = i;
                    }
                }
                // Decoding again from the onset, what came before the receiver had any hold of
                // the signal is what it made of the idle while it locked on.
                while (replaying && from < waiting.size() &&
                       waiting[from].quality < kLockedQuality) {
                    ++from;
                }
                for (std::size_t i = from; i < waiting.size(); ++i) {
                    if (replaying || waiting[i].tick >= owner.lastTick_ - kLookBackSeconds) {
                        Accept(waiting[i].code);
                    }
                }
            }
            open = true;
            hold = kSquelchHoldTicks;
        }
        if (open) {
            waiting.clear();
        } else if (!replaying) {
            std::erase_if(waiting, [&](const Waiting& w) {
                return w.tick < owner.lastTick_ - kLookBackSeconds;
            });
        }
    }

    struct Waiting {
        char code;
        double tick;
        int quality;  // the receiver's signal quality when it came
    };
    std::vector<Waiting> waiting;

    BandSignal& owner;
    BandMode mode;
    bool inverted;
    WeakPskReceiver rx;
    std::string held;
    // Decoding the signal again from its onset: the squelch, when it opens, lets through
    // everything since the idle that started the transmission.
    bool replaying = false;
    bool open = false;
    int hold = 0;
    double nominal = 0.0;
    double recentred = -99.0;
    PhaseSpread spread;
};

// Watches the phase changes between symbols of the QPSK receiver: how many are quarter turns
// (QPSK) or steady (BPSK data), and how well each sideband's convolutional code explains them.
class BandSignal::Classifier : public ScopeOutput {
public:
    void ScopeValue(int, std::int32_t value, std::int32_t) override {
        // Quarter turns of the change, rounded.
        const auto u = static_cast<std::uint32_t>(value);
        const int q = static_cast<int>(((u + (1u << 29)) >> 30) & 3u);
        const std::size_t at = static_cast<std::size_t>(count_ % kWindow);
        const int kind = q == 0 ? 0 : (q == 2 ? 2 : 1);
        if (count_ >= kWindow) {
            --kinds_[static_cast<std::size_t>(recentKind_[at])];
        }
        recentKind_[at] = kind;
        ++kinds_[static_cast<std::size_t>(kind)];
        ++totalKinds_[static_cast<std::size_t>(kind)];
        // Observed code symbol in each sideband sense.
        for (int sense = 0; sense < 2; ++sense) {
            const int s = sense == 0 ? (4 - q) & 3 : q;
            const int step = Viterbi(sense, s);
            if (count_ >= kWindow) {
                recentCost_[static_cast<std::size_t>(sense)] -=
                    costs_[static_cast<std::size_t>(sense)][at];
            }
            costs_[static_cast<std::size_t>(sense)][at] = step;
            recentCost_[static_cast<std::size_t>(sense)] += step;
        }
        ++count_;
    }

    int Count() const { return count_; }
    // Over the last kWindow symbols.
    int Quarters() const { return kinds_[1]; }
    int Steady() const { return kinds_[0]; }
    int TotalQuarters() const { return totalKinds_[1]; }
    int TotalSteady() const { return totalKinds_[0]; }
    // Path cost added over the last kWindow symbols for the normal (0) or inverted (1) sense.
    int RecentCost(int sense) const { return recentCost_[static_cast<std::size_t>(sense)]; }

private:
    // One hard-decision step of a 16-state decoder; returns the cost it added.
    int Viterbi(int sense, int s) {
        auto& metric = metric_[static_cast<std::size_t>(sense)];
        std::array<int, 16> next{};
        int best = 1 << 30;
        for (int reg = 0; reg < 16; ++reg) {
            int chosen = 1 << 30;
            for (int oldest = 0; oldest < 2; ++oldest) {
                const int k = reg | (oldest << 4);
                const int from = (reg >> 1) | (oldest << 3);
                const int m =
                    metric[static_cast<std::size_t>(from)] +
                    QpskCode::kDistance[static_cast<std::size_t>(s)][static_cast<std::size_t>(
                        QpskCode::kOutput[static_cast<std::size_t>(k)])];
                chosen = std::min(chosen, m);
            }
            next[static_cast<std::size_t>(reg)] = chosen;
            best = std::min(best, chosen);
        }
        for (int reg = 0; reg < 16; ++reg) {
            metric[static_cast<std::size_t>(reg)] = next[static_cast<std::size_t>(reg)] - best;
        }
        return best;
    }

    int count_ = 0;
    std::array<int, kWindow> recentKind_{};
    std::array<int, 3> kinds_{};
    std::array<int, 3> totalKinds_{};
    std::array<std::array<int, 16>, 2> metric_{};
    std::array<std::array<int, kWindow>, 2> costs_{};
    std::array<int, 2> recentCost_{};
};

BandSignal::BandSignal(int id, int sampleRate, double frequency, double nowSeconds,
                       BandSquelch squelch)
    : id_(id),
      sampleRate_(sampleRate),
      startSeconds_(nowSeconds),
      lastSeen_(nowSeconds),
      squelch_(squelch),
      classifier_(std::make_unique<Classifier>()) {
    const std::array<std::pair<BandMode, bool>, 4> candidates = {{{BandMode::Bpsk31, false},
                                                                  {BandMode::Qpsk31, false},
                                                                  {BandMode::Qpsk31, true},
                                                                  {BandMode::Bpsk63, false}}};
    for (const auto& [mode, inverted] : candidates) {
        trials_.push_back(std::make_unique<Trial>(*this, mode, inverted, sampleRate, frequency));
        trials_.back()->nominal = frequency;
    }
    trials_[0]->rx.SetScopeOutput(&trials_[0]->spread);
    trials_[1]->rx.SetScopeOutput(classifier_.get());
    trials_[3]->rx.SetScopeOutput(&trials_[3]->spread);
}

BandSignal::~BandSignal() = default;

void BandSignal::Process(std::span<const std::int16_t> samples) {
    for (auto& t : trials_) {
        t->rx.Process(samples);
    }
}

BandSignal::Trial* BandSignal::Leader() const {
    if (decided_ || trials_.size() == 1) {
        return trials_.front().get();
    }
    for (const auto& t : trials_) {
        if (t->mode == mode_ && t->inverted == inverted_) {
            return t.get();
        }
    }
    return trials_.front().get();
}

double BandSignal::Frequency() const {
    const Trial* t = Leader();
    return t->nominal + t->rx.FrequencyError();
}

int BandSignal::Quality() const {
    return Leader()->rx.SignalQuality();
}

std::string BandSignal::TakeText() {
    std::string out;
    out.swap(text_);
    recent_ += out;
    if (recent_.size() > kRecentText) {
        recent_.erase(0, recent_.size() - kRecentText);
    }
    return out;
}

std::string BandSignal::TextSoFar() const {
    std::string out = recent_;
    out += text_;
    if (!decided_) {
        out += Leader()->held;
    }
    return out;
}

void BandSignal::Redecode(std::span<const std::int16_t> audio, double fromSeconds,
                          double tickSeconds) {
    if (!decided_ || trials_.empty()) {
        return;
    }
    const double frequency = Frequency();
    auto fresh = std::make_unique<Trial>(*this, mode_, inverted_, sampleRate_, frequency);
    fresh->nominal = frequency;
    fresh->replaying = true;
    trials_.front() = std::move(fresh);
    Trial& t = *trials_.front();
    text_.clear();
    const double now = lastTick_;
    const auto tick = static_cast<std::size_t>(std::lround(tickSeconds * sampleRate_));
    std::size_t done = 0;
    while (done < audio.size()) {
        const std::size_t n = std::min(tick, audio.size() - done);
        t.rx.Process(audio.subspan(done, n));
        done += n;
        lastTick_ = fromSeconds + static_cast<double>(done) / sampleRate_;
        if (n == tick) {
            t.SquelchStep(squelch_);
        }
    }
    t.replaying = false;
    lastTick_ = now;
}

void BandSignal::Decide(BandMode mode, bool inverted) {
    mode_ = mode;
    inverted_ = inverted;
    decided_ = true;
    justDecided_ = true;
    std::unique_ptr<Trial> winner;
    for (auto& t : trials_) {
        if (t->mode == mode && t->inverted == inverted) {
            winner = std::move(t);
        }
    }
    trials_.clear();
    if (!winner) {
        return;
    }
    winner->rx.SetScopeOutput(nullptr);
    text_ += winner->held;
    winner->held.clear();
    winner->held.shrink_to_fit();
    trials_.push_back(std::move(winner));
}

void BandSignal::Recentre(double hz) {
    if (decided_) {
        return;
    }
    for (auto& t : trials_) {
        // A QPSK receiver that has slipped beside the signal does not come back by itself.
        const double off = std::abs(t->nominal + t->rx.FrequencyError() - hz);
        const bool before = !verified_ && off > 1.0;
        const bool slipped =
            !t->open && off > kSlipHz && lastTick_ - t->recentred >= kRecentreEverySeconds;
        if (t->mode == BandMode::Qpsk31 && (before || slipped)) {
            t->recentred = lastTick_;
            t->nominal = hz;
            t->rx.SetFrequency(hz);
            t->rx.SetPhaseOffsetEstimate(0);
        }
    }
}

void BandSignal::DecideNow() {
    if (!decided_) {
        Decide(mode_, inverted_);
    }
}

void BandSignal::Tick(double nowSeconds) {
    lastTick_ = nowSeconds;
    for (auto& t : trials_) {
        t->SquelchStep(squelch_);
        verified_ = verified_ || t->open;
    }
    if (decided_) {
        Trial& t = *trials_.front();
        const double error = t.rx.FrequencyError();
        if (std::abs(error) > kRecentreHz) {
            t.nominal += error;
            t.rx.SetFrequency(t.nominal);
            t.rx.SetPhaseOffsetEstimate(0);
        }
        return;
    }
    const Classifier& c = *classifier_;
    symbols_ = c.Count();
    const double age = nowSeconds - startSeconds_;
    // Binary or quaternary phase changes, counted only while a receiver has a clear signal
    // and for long enough that what came before it has left the window.
    const int level = 31 - std::clamp(squelch_.threshold, 0, 31);
    const bool present31 = trials_[0]->rx.SignalQuality() >= level;
    const bool present = present31 || trials_[1]->rx.SignalQuality() >= level;
    const bool quaternary = present && c.Quarters() >= 12;
    // FSK: a quarter turn at nearly every symbol, never a reversal or a steady phase.
    fskTicks_ = present && c.Count() >= kWindow && c.Quarters() >= kFskQuarters ? fskTicks_ + 1 : 0;
    if (fskTicks_ >= kFskTicks) {
        notPsk_ = true;
    }
    // Symbol rate: the receiver at the signal's rate sees clean binary phase changes, the other
    // one sees symbols that straddle two.
    const double spread31 = trials_[0]->spread.Spread();
    const double spread63 = trials_[3]->spread.Spread();
    const bool present63 = trials_[3]->rx.SignalQuality() >= level;
    if (present63 && spread63 < 0.3 && 2.0 * spread63 < spread31 &&
        trials_[3]->spread.ReversalsOnBothParities()) {
        baudVote_ = std::min(baudVote_ + 1, 8);
    } else if (present && (2.0 * spread31 < spread63 || c.Quarters() >= 12)) {
        baudVote_ = std::max(baudVote_ - 1, -8);
    }
    // BPSK31 data: the BPSK receiver at 31.25 baud sees clean binary changes, and steady ones.
    const bool binary = present31 && spread31 < 0.3 && trials_[0]->spread.Steady() >= 10;
    quaternaryTicks_ = quaternary ? quaternaryTicks_ + 1 : 0;
    binaryTicks_ = binary ? binaryTicks_ + 1 : 0;
    const bool isQpsk = quaternaryTicks_ >= kQuaternaryTicks;
    // The tentative mode, shown until it is settled.
    if (baudVote_ > 0) {
        mode_ = BandMode::Bpsk63;
        inverted_ = false;
    } else if (isQpsk) {
        mode_ = BandMode::Qpsk31;
        inverted_ = c.RecentCost(1) < c.RecentCost(0);
    } else if (mode_ != BandMode::Qpsk31) {
        mode_ = BandMode::Bpsk31;
        inverted_ = false;
    }
    if (!verified_ || notPsk_) {
        return;
    }
    if (baudVote_ >= 4) {
        Decide(BandMode::Bpsk63, false);
    } else if (baudVote_ <= -4) {
        if (isQpsk) {
            const int normal = c.RecentCost(0);
            const int other = c.RecentCost(1);
            if (3 * std::min(normal, other) < 2 * std::max(normal, other)) {
                Decide(BandMode::Qpsk31, other < normal);
            }
        } else if (binaryTicks_ >= 3) {
            Decide(BandMode::Bpsk31, false);
        }
    }
    if (!decided_ && age >= kDecideBySeconds && !notPsk_) {
        Decide(mode_, inverted_);
    }
}

}  // namespace varkona
