/*
 * Plays a synthesized band to a decoder, gathers what it reports and rates that against the
 * stations sent. BandCollector, as the decoder's listener, files text under signal ids and keeps
 * the calls heard. ScoreBand then gives each reported signal to at most one station and compares
 * text, mode and calls. The score holds pointers into the band and the collector, so both must
 * outlive it unchanged.
 */
#include "support/BandScore.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "support/CharacterErrors.h"

namespace varkona::test {

void BandCollector::SignalFound(const BandSignalInfo& info) {
    signals[info.id].found = info;
    signals[info.id].last = info;
}

void BandCollector::SignalText(const BandSignalInfo& info, std::string_view text) {
    Signal& s = signals[info.id];
    // A found.id of 0 is taken to mean that no SignalFound came before, so the first text also
    // fills in where the signal was found.
    if (s.found.id == 0) {
        s.found = info;
    }
    s.last = info;
    s.text += text;
}

void BandCollector::StationHeard(const HeardStation& station, bool isNew) {
    heard.emplace_back(station, isNew);
    if (isNew) {
        accepted.push_back(station);
    }
}

void BandCollector::Clipping(double) {
    ++clipping;
}

void DecodeBand(BandDecoder& decoder, const std::vector<std::int16_t>& audio) {
    for (std::size_t at = 0; at < audio.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, audio.size() - at);
        decoder.Process(std::span(audio).subspan(at, n));
    }
    decoder.Finish();
}

BandScore ScoreBand(const std::vector<BandSignalSpec>& band, const BandCollector& got,
                    double reachHz) {
    BandScore score;
    // Each signal to the station nearest to it.
    std::map<const BandCollector::Signal*, std::size_t> owner;
    for (const auto& [id, sig] : got.signals) {
        // Starting at reachHz with a strict comparison leaves a signal exactly that far away
        // unmatched; on a tie the earlier station in the band wins.
        double best = reachHz;
        std::size_t bestAt = band.size();
        for (std::size_t i = 0; i < band.size(); ++i) {
            const BandSignalSpec& s = band[i];
            // The distance is 0 anywhere inside the drift range: 1000 Hz drifting -0.1 Hz/s for 50
            // s covers 995 to 1000, so a signal at 992 is 3 Hz off.
            const double drifted = s.driftHzPerSecond * SignalSeconds(s);
            const double lo = std::min(s.frequency, s.frequency + drifted);
            const double hi = std::max(s.frequency, s.frequency + drifted);
            for (const double f : {sig.found.frequency, sig.last.frequency}) {
                const double d = f < lo ? lo - f : (f > hi ? f - hi : 0.0);
                if (d < best) {
                    best = d;
                    bestAt = i;
                }
            }
        }
        // FSK31 stations take part in the matching so that a signal on top of one counts as false
        // instead of going to a PSK neighbour.
        if (bestAt == band.size() || band[bestAt].fsk31) {
            score.falseSignals.push_back(&sig);
        } else {
            owner[&sig] = bestAt;
        }
    }
    for (std::size_t i = 0; i < band.size(); ++i) {
        if (band[i].fsk31) {
            continue;
        }
        BandScore::Station st;
        st.sent = &band[i];
        for (const auto& [sig, at] : owner) {
            if (at != i) {
                continue;
            }
            const double cer = CharacterErrorRate(band[i].text, sig->text);
            // Of several signals on one station the one with the fewest errors counts. The null
            // test is needed because a signal with no usable text has a rate of 1.0, which is not
            // below the initial 1.0.
            if (st.signal == nullptr || cer < st.cer) {
                st.signal = sig;
                st.cer = cer;
                st.modeRight =
                    sig->last.modeKnown && sig->last.mode == band[i].mode &&
                    (band[i].mode != BandMode::Qpsk31 || sig->last.inverted == band[i].inverted);
            }
        }
        score.stations.push_back(st);
    }
    std::vector<std::string> calls;
    for (const BandSignalSpec& s : band) {
        if (!s.call.empty() && !s.fsk31) {
            calls.push_back(s.call);
        }
    }
    for (const HeardStation& h : got.accepted) {
        if (std::find(calls.begin(), calls.end(), h.call) == calls.end()) {
            score.falseCalls.push_back(h.call);
        }
    }
    for (const std::string& c : calls) {
        if (std::none_of(got.accepted.begin(), got.accepted.end(),
                         [&](const HeardStation& h) { return h.call == c; })) {
            score.missedCalls.push_back(c);
        }
    }
    return score;
}

double SingleChannelLimitDb(BandMode mode) {
    switch (mode) {
        case BandMode::Bpsk31:
            return -12.6;
        case BandMode::Qpsk31:
            return -11.6;
        case BandMode::Bpsk63:
            return -9.8;
    }
    return 0.0;
}

}  // namespace varkona::test
