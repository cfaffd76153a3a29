#include "banddecoder/BandDecoder.h"

#include <algorithm>
#include <cmath>

namespace varkona {

namespace {

// How often squelch, classification and drift are looked at: the main timer's period.
constexpr double kTickSeconds = 0.3;
// A signal that has not opened any receiver's squelch within this time is no PSK signal;
// its place is left alone for a while.
constexpr double kVerifySeconds = 6.0;
constexpr double kRejectSeconds = 8.0;
// A new trace closer than this to a signal being decoded belongs to it.
constexpr double kSameSignalHz = 30.0;
constexpr double kSameWideSignalHz = 45.0;
// A new signal's receivers start on the audio of this many seconds before it was found, so
// that the start of its text is not lost while the spectrum shows it.
constexpr double kHistorySeconds = 3.0;
// A signal's S/N follows the spectrum unless it drops this much at once.
constexpr double kSnrFallDb = 3.0;
// Frames in a row a trace must stand before it is tried (about half a second).
constexpr int kSettleFrames = 5;
// Two signals that have drifted this close together are one.
constexpr double kMergeHz = 12.0;
// The trace of a signal being decoded counts as present down to this level over the noise.
constexpr double kPresentDb = 1.5;

}  // namespace

BandDecoder::BandDecoder(const BandDecoderSettings& settings, BandDecoderListener* listener)
    : settings_(settings),
      listener_(listener),
      detector_(settings.sampleRate, settings.lowHz, settings.highHz),
      tickSamples_(static_cast<std::uint64_t>(std::lround(kTickSeconds * settings.sampleRate))) {
    settings_.maxSignals = std::clamp(settings_.maxSignals, 1, 200);
    detector_.SetDetectDb(settings_.detectDb);
    nextTick_ = tickSamples_;
    history_.assign(static_cast<std::size_t>(kHistorySeconds * settings_.sampleRate), 0);
    replay_.resize(history_.size());
}

BandDecoder::~BandDecoder() = default;

void BandDecoder::Reset() {
    signals_.clear();
    rejected_.clear();
}

void BandDecoder::Process(std::span<const std::int16_t> samples) {
    // Work in pieces that end on the tick boundaries so that ticks fall where they would live.
    while (!samples.empty()) {
        const std::uint64_t room = nextTick_ - samples_;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
        const auto piece = samples.first(n);
        if (detector_.Process(piece)) {
            Frame();
        }
        for (auto& s : signals_) {
            s->Process(piece);
        }
        samples_ += n;
        for (const std::int16_t v : piece) {
            history_[historyAt_] = v;
            historyAt_ = historyAt_ + 1 == history_.size() ? 0 : historyAt_ + 1;
        }
        for (auto& s : signals_) {
            Deliver(*s);
        }
        samples = samples.subspan(n);
        if (samples_ == nextTick_) {
            nextTick_ += tickSamples_;
            Tick();
        }
    }
}

void BandDecoder::Frame() {
    const double now = Seconds();
    std::erase_if(rejected_, [now](const Rejected& r) { return r.untilSeconds <= now; });
    for (auto& s : signals_) {
        const double f = s->Frequency();
        if (detector_.LevelOverNoiseDb(f) < kPresentDb) {
            continue;
        }
        s->Seen(now);
        // Followed while the signal is there; the fading trace of a signal that has ended
        // (the spectrum's memory) is not followed down.
        const double snr = detector_.SnrDb(f);
        if (s->SnrDb() < -90.0) {
            s->SetSnrDb(snr);
        } else if (snr > s->SnrDb() - kSnrFallDb) {
            s->SetSnrDb(s->SnrDb() + 0.1 * (snr - s->SnrDb()));
        }
    }
    for (Pending& p : pending_) {
        p.seen = false;
    }
    for (const SpectralPeak& peak : detector_.Peaks()) {
        if (peak.narrow) {
            continue;
        }
        bool known = false;
        for (const auto& s : signals_) {
            const double reach =
                s->ModeKnown() && s->Mode() == BandMode::Bpsk63 ? kSameWideSignalHz : kSameSignalHz;
            if (std::abs(s->Frequency() - peak.frequency) < reach) {
                known = true;
                s->Recentre(peak.frequency);
                break;
            }
        }
        for (const Rejected& r : rejected_) {
            known = known || std::abs(r.frequency - peak.frequency) < kSameSignalHz;
        }
        if (known || static_cast<int>(signals_.size()) >= settings_.maxSignals) {
            continue;
        }
        Pending* p = nullptr;
        for (Pending& q : pending_) {
            if (std::abs(q.frequency - peak.frequency) < kSameSignalHz) {
                p = &q;
            }
        }
        if (p == nullptr) {
            pending_.push_back({peak.frequency, 1, true});
            continue;
        }
        p->frequency = peak.frequency;
        p->seen = true;
        if (++p->frames < kSettleFrames) {
            continue;
        }
        p->frames = -1;  // tried
        const std::uint64_t back = std::min<std::uint64_t>(samples_, history_.size());
        signals_.push_back(std::make_unique<BandSignal>(
            nextId_++, settings_.sampleRate, peak.frequency,
            static_cast<double>(samples_ - back) / settings_.sampleRate, settings_.squelch));
        signals_.back()->SetSnrDb(peak.snrDb);
        Replay(*signals_.back());
    }
    std::erase_if(pending_, [](const Pending& p) { return !p.seen || p.frames < 0; });
}

void BandDecoder::Replay(BandSignal& signal) {
    const std::size_t back =
        static_cast<std::size_t>(std::min<std::uint64_t>(samples_, history_.size()));
    // Oldest first.
    const std::size_t start = (historyAt_ + history_.size() - back) % history_.size();
    for (std::size_t i = 0; i < back; ++i) {
        replay_[i] = history_[(start + i) % history_.size()];
    }
    std::uint64_t at = samples_ - back;
    std::size_t done = 0;
    while (done < back) {
        const std::uint64_t tickAt = (at / tickSamples_ + 1) * tickSamples_;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(tickAt - at, back - done));
        signal.Process(std::span<const std::int16_t>(replay_).subspan(done, n));
        done += n;
        at += n;
        if (at == tickAt) {
            signal.Tick(static_cast<double>(at) / settings_.sampleRate);
        }
    }
}

void BandDecoder::Tick() {
    const double now = Seconds();
    for (auto& s : signals_) {
        s->Tick(now);
        Deliver(*s);
    }
    // Two receivers that have come to the same signal: the older one stays.
    for (std::size_t i = 0; i < signals_.size(); ++i) {
        for (std::size_t j = i + 1; j < signals_.size(); ++j) {
            if (signals_[j] && signals_[i] &&
                std::abs(signals_[i]->Frequency() - signals_[j]->Frequency()) < kMergeHz) {
                auto& younger = signals_[i]->Id() < signals_[j]->Id() ? signals_[j] : signals_[i];
                if (listener_ != nullptr && younger->Announced()) {
                    listener_->SignalGone(Info(*younger));
                }
                younger.reset();
            }
        }
    }
    std::erase_if(signals_, [](const auto& s) { return !s; });
    // Gone, or never more than noise.
    std::erase_if(signals_, [&](const std::unique_ptr<BandSignal>& s) {
        if (!s->Verified()) {
            if (now - s->StartSeconds() >= kVerifySeconds) {
                rejected_.push_back({s->Frequency(), now + kRejectSeconds});
                return true;
            }
            return false;
        }
        if (now - s->LastSeenSeconds() >= settings_.retireSeconds) {
            if (listener_ != nullptr && s->Announced()) {
                listener_->SignalGone(Info(*s));
            }
            return true;
        }
        return false;
    });
}

void BandDecoder::Deliver(BandSignal& s) {
    if (!s.Verified()) {
        return;
    }
    if (!s.Announced()) {
        s.SetAnnounced();
        if (listener_ != nullptr) {
            listener_->SignalFound(Info(s));
        }
    }
    const std::string text = s.TakeText();
    if (text.empty()) {
        return;
    }
    if (listener_ != nullptr) {
        listener_->SignalText(Info(s), text);
    }
    PickCalls(s, text);
}

void BandDecoder::PickCalls(BandSignal& s, std::string_view text) {
    for (const char c : text) {
        const auto found = s.Calls().Character(static_cast<unsigned char>(c));
        if (!found) {
            continue;
        }
        s.SetCall(found->call, found->cq);
        HeardStation h;
        h.call = found->call;
        h.firstSeconds = h.lastSeconds = Seconds();
        h.frequency = s.Frequency();
        h.mode = s.Mode();
        h.snrDb = s.SnrDb();
        h.cq = found->cq;
        const bool isNew = heard_.Add(h);
        if (listener_ != nullptr) {
            listener_->StationHeard(*heard_.Find(h.call), isNew);
        }
    }
}

void BandDecoder::Finish() {
    for (auto& s : signals_) {
        s->DecideNow();
        Deliver(*s);
        if (s->Verified()) {
            PickCalls(*s, " ");  // the last word may be a call
        }
    }
}

BandSignalInfo BandDecoder::Info(const BandSignal& s) const {
    BandSignalInfo info;
    info.id = s.Id();
    info.frequency = s.Frequency();
    info.mode = s.Mode();
    info.inverted = s.Inverted();
    info.modeKnown = s.ModeKnown();
    info.snrDb = s.SnrDb();
    info.quality = s.Quality();
    info.call = s.Call();
    info.cq = s.CallingCq();
    info.firstSeconds = s.StartSeconds();
    return info;
}

std::vector<BandSignalInfo> BandDecoder::Signals() const {
    std::vector<BandSignalInfo> out;
    for (const auto& s : signals_) {
        if (s->Verified()) {
            out.push_back(Info(*s));
        }
    }
    std::sort(out.begin(), out.end(), [](const BandSignalInfo& a, const BandSignalInfo& b) {
        return a.frequency < b.frequency;
    });
    return out;
}

}  // namespace varkona
