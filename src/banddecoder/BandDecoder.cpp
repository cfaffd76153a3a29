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
constexpr double kReplaySeconds = 3.0;
// The sound kept: once a signal's mode is settled, it is decoded again from its onset.
constexpr double kHistorySeconds = 20.0;
// The onset lies this long before the trace first stood over the noise (the spectrum's
// memory and a weak signal's slow rise).
constexpr double kOnsetLeadSeconds = 2.5;
// Images: harmonics up to this order (and their aliases), and a weaker signal this close to a
// strong one (leakage), are held until their text tells them from the stronger signal's.
constexpr int kHighestHarmonic = 16;
constexpr double kHarmonicDb = 12.0;
constexpr double kLeakageHz = 150.0;
constexpr double kLeakageDb = 10.0;
// Characters of a suspected image compared with the stronger signal's latest text.
constexpr std::size_t kImageText = 40;
constexpr std::size_t kImageCheckAfter = 40;
constexpr std::size_t kImageAligned = 120;
constexpr std::size_t kImageTail = 12;
// An image's text differs from the other's in at most one character in this many (it is
// weaker, so it may lose a few); two stations sending the same phrase at once differ more
// within kImageText characters.
constexpr std::size_t kImageEditsPer = 5;
// A harmonic is much weaker than its signal and loses more; at a harmonic's exact frequency
// even a poor copy of the same text at the same time is one.
constexpr std::size_t kHarmonicEditsPer = 3;
constexpr double kImageRejectSeconds = 60.0;
// Symbols seen before a signal is shown (time to tell FSK from PSK), and the characters (not
// counting spaces) its text must have, with this many different ones among its latest 24.
constexpr int kShowAfterSymbols = 100;
constexpr int kShowAfterCharacters = 16;
constexpr int kShowDistinct = 7;
constexpr int kVarietyOf = 24;
// Clipping: full-scale samples, or flat tops (three equal samples at least this far from
// zero), this many within one second.
constexpr int kClippedSamples = 8;
constexpr int kFlatTops = 4;
constexpr int kFlatTopLevel = 8192;
// Calls remembered while they wait to be heard again, and call-like words counted.
constexpr std::size_t kMaxCandidates = 256;
constexpr std::size_t kMaxCallWords = 4096;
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
    clipSecondEnd_ = static_cast<std::uint64_t>(settings_.sampleRate);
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
        WatchClipping(piece);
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
            pending_.push_back({peak.frequency, 1, true, now});
            continue;
        }
        p->frequency = peak.frequency;
        p->seen = true;
        if (++p->frames < kSettleFrames) {
            continue;
        }
        p->frames = -1;  // tried
        const std::uint64_t back = std::min<std::uint64_t>(
            samples_, static_cast<std::uint64_t>(kReplaySeconds * settings_.sampleRate));
        signals_.push_back(std::make_unique<BandSignal>(
            nextId_++, settings_.sampleRate, peak.frequency,
            static_cast<double>(samples_ - back) / settings_.sampleRate, settings_.squelch));
        signals_.back()->SetSnrDb(peak.snrDb);
        signals_.back()->SetOnsetSeconds(
            std::max({0.0, p->firstSeconds - kOnsetLeadSeconds, now - kHistorySeconds + 0.5}));
        Replay(*signals_.back());
    }
    std::erase_if(pending_, [](const Pending& p) { return !p.seen || p.frames < 0; });
}

void BandDecoder::Replay(BandSignal& signal) {
    const std::size_t back = static_cast<std::size_t>(std::min<std::uint64_t>(
        samples_, static_cast<std::uint64_t>(kReplaySeconds * settings_.sampleRate)));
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
        if (s->TakeJustDecided()) {
            Redecode(*s);
        }
        if (s->Verified() && !s->Announced() && !s->NotPsk()) {
            const Standing standing = Judge(*s);
            if (standing == Standing::Image) {
                s->SetImage();
            } else if (standing == Standing::Station) {
                s->SetShowable();
            }
        }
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
        if (s->NotPsk() || s->Image()) {
            // Left alone for a while (it is still there).
            rejected_.push_back({s->Frequency(), now + kImageRejectSeconds});
            if (listener_ != nullptr && s->Announced()) {
                listener_->SignalGone(Info(*s));
            }
            return true;
        }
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
    if (!s.Verified() || !s.Showable() || s.NotPsk() || s.Image()) {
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
        Consider(s, s.Calls().Character(static_cast<unsigned char>(c)));
    }
}

void BandDecoder::Consider(BandSignal& s, const std::optional<CallSignFinder::Found>& found) {
    // Every call-like word counts as hearing that call; one waiting to be heard again is
    // accepted now, whoever said it.
    const std::string& word = s.Calls().CompletedWord();
    if (!word.empty() && CallSignFinder::IsCallSign(word)) {
        if (callWords_.size() >= kMaxCallWords) {
            callWords_.clear();
        }
        if (++callWords_[word] >= 2) {
            const auto it = std::find_if(candidates_.begin(), candidates_.end(),
                                         [&](const Candidate& c) { return c.heard.call == word; });
            if (it != candidates_.end()) {
                const Candidate c = *it;
                candidates_.erase(it);
                BandSignal* owner = nullptr;
                for (auto& other : signals_) {
                    owner = other->Id() == c.signalId ? other.get() : owner;
                }
                Accept(owner, c.heard);
            }
        }
    }
    if (!found) {
        return;
    }
    HeardStation h;
    h.call = found->call;
    h.firstSeconds = h.lastSeconds = Seconds();
    h.frequency = s.Frequency();
    h.mode = s.Mode();
    h.snrDb = s.SnrDb();
    h.cq = found->cq;
    const auto said = callWords_.find(h.call);
    if (found->twice || heard_.Find(h.call) != nullptr ||
        (said != callWords_.end() && said->second >= 2)) {
        Accept(&s, h);
        return;
    }
    std::erase_if(candidates_, [&](const Candidate& c) { return c.heard.call == h.call; });
    if (candidates_.size() >= kMaxCandidates) {
        candidates_.erase(candidates_.begin());
    }
    candidates_.push_back({h, s.Id()});
}

void BandDecoder::Accept(BandSignal* s, const HeardStation& h) {
    if (s != nullptr) {
        s->SetCall(h.call, h.cq);
    }
    const bool isNew = heard_.Add(h);
    if (listener_ != nullptr) {
        listener_->StationHeard(*heard_.Find(h.call), isNew);
    }
}

BandDecoder::Standing BandDecoder::Judge(const BandSignal& s) const {
    if (!s.ModeKnown() && s.SymbolsSeen() < kShowAfterSymbols) {
        return Standing::Wait;
    }
    // Text first: a signal that decodes to nothing (an FSK signal read as BPSK) or to a few
    // characters over and over (the beat of carriers) is no station.
    {
        const std::string text = s.TextSoFar();
        std::array<bool, 256> seen{};
        int characters = 0;
        int distinct = 0;
        // The latest characters count: a station's text may start with what its receiver
        // made of the idle while it locked.
        for (auto it = text.rbegin(); it != text.rend() && characters < kVarietyOf; ++it) {
            const auto u = static_cast<unsigned char>(*it);
            if (*it == ' ' || *it == '\r' || *it == '\n') {
                continue;
            }
            ++characters;
            distinct += seen[u] ? 0 : 1;
            seen[u] = true;
        }
        if (characters < kShowAfterCharacters || distinct < kShowDistinct) {
            return Standing::Wait;
        }
    }
    const double f = s.Frequency();
    const double rate = settings_.sampleRate;
    // Stronger signals it may be an image of, and whether at a harmonic (or its alias).
    std::vector<std::pair<const BandSignal*, bool>> parents;
    for (const auto& p : signals_) {
        if (p.get() == &s || p->Image() || p->NotPsk() || p->SnrDb() < s.SnrDb() + 3.0) {
            continue;
        }
        const double g = p->Frequency();
        bool harmonic = false;
        for (int k = 2; k <= kHighestHarmonic && !harmonic; ++k) {
            double h = std::fmod(k * g, rate);
            h = h > rate / 2.0 ? rate - h : h;
            harmonic = std::abs(h - f) < 1.5 + 0.25 * k;
        }
        // Without clipping, only strong low harmonics are suspects.
        const bool distortion = harmonic && p->SnrDb() >= s.SnrDb() + kHarmonicDb;
        if (distortion || (harmonic && clippingSaid_) || clippingSaid_ ||
            (std::abs(g - f) < kLeakageHz && p->SnrDb() >= s.SnrDb() + kLeakageDb)) {
            parents.emplace_back(p.get(), harmonic && (distortion || clippingSaid_));
        }
    }
    if (parents.empty()) {
        return Standing::Station;
    }
    // Its own text, spaces and all, against theirs.
    std::string own = s.TextSoFar();
    if (own.size() < kImageCheckAfter) {
        return Standing::Wait;
    }
    if (own.size() > kImageText) {
        own.erase(0, own.size() - kImageText);
    }
    for (const auto& [p, harmonic] : parents) {
        // An image sends the same text at the same time: its text must match the end of the
        // other's (two stations may well send the same phrase at different times).
        std::string theirs = p->TextSoFar();
        if (theirs.size() > kImageAligned) {
            theirs.erase(0, theirs.size() - kImageAligned);
        }
        // The fewest edits that turn its text into a stretch of the other's.
        std::vector<std::size_t> row(own.size() + 1);
        for (std::size_t i = 0; i <= own.size(); ++i) {
            row[i] = i;
        }
        std::size_t best = own.size();
        std::size_t at = 0;
        for (const char c : theirs) {
            ++at;
            std::size_t diagonal = row[0];
            row[0] = 0;
            for (std::size_t i = 1; i <= own.size(); ++i) {
                const std::size_t above = row[i];
                row[i] =
                    std::min({above + 1, row[i - 1] + 1, diagonal + (own[i - 1] == c ? 0 : 1)});
                diagonal = above;
            }
            // Its text ends where the other's does, give or take what the two receivers
            // still hold.
            if (at + kImageTail >= theirs.size()) {
                best = std::min(best, row[own.size()]);
            }
        }
        if (best * (harmonic ? kHarmonicEditsPer : kImageEditsPer) <= own.size()) {
            return Standing::Image;
        }
    }
    return Standing::Station;
}

void BandDecoder::Redecode(BandSignal& signal) {
    const std::uint64_t onset =
        static_cast<std::uint64_t>(std::max(0.0, signal.OnsetSeconds()) * settings_.sampleRate);
    const std::uint64_t from = std::max<std::uint64_t>(
        {onset, samples_ > history_.size() ? samples_ - history_.size() : 0});
    if (from >= samples_) {
        return;
    }
    const auto back = static_cast<std::size_t>(samples_ - from);
    const std::size_t start = (historyAt_ + history_.size() - back) % history_.size();
    for (std::size_t i = 0; i < back; ++i) {
        replay_[i] = history_[(start + i) % history_.size()];
    }
    signal.Redecode(std::span<const std::int16_t>(replay_).first(back),
                    static_cast<double>(from) / settings_.sampleRate, kTickSeconds);
}

void BandDecoder::WatchClipping(std::span<const std::int16_t> samples) {
    if (clippingSaid_) {
        return;
    }
    std::uint64_t at = samples_;
    for (const std::int16_t v : samples) {
        if (v >= 32767 || v <= -32767) {
            ++clippedSamples_;
        }
        if (v == lastSample_ && std::abs(static_cast<int>(v)) >= kFlatTopLevel) {
            if (++run_ == 2) {
                ++flatTops_[v > 0 ? 0 : 1];
            }
        } else {
            run_ = 0;
        }
        lastSample_ = v;
        if (++at >= clipSecondEnd_) {
            // Flat tops on both sides: a DC offset makes none.
            if (clippedSamples_ >= kClippedSamples ||
                std::min(flatTops_[0], flatTops_[1]) >= kFlatTops) {
                clippingSaid_ = true;
                if (listener_ != nullptr) {
                    listener_->Clipping(static_cast<double>(at) / settings_.sampleRate);
                }
                return;
            }
            clippedSamples_ = 0;
            flatTops_ = {};
            clipSecondEnd_ += static_cast<std::uint64_t>(settings_.sampleRate);
        }
    }
}

void BandDecoder::Finish() {
    for (auto& s : signals_) {
        if (s->NotPsk() || s->Image()) {
            continue;
        }
        s->DecideNow();
        if (s->TakeJustDecided()) {
            Redecode(*s);
        }
        if (s->Verified() && !s->Showable() && Judge(*s) == Standing::Station) {
            s->SetShowable();
        }
        Deliver(*s);
        if (s->Verified() && s->Showable()) {
            // The last word may be a call, and a call said twice just before the end counts.
            Consider(*s, s->Calls().Flush());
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
