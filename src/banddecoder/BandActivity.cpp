/*
 * Turns a band decoder's reports into rows for display. Process feeds audio to the decoder, which
 * has this object as its listener; the listener methods pass each report to forward_ first, then
 * update the rows or the stations heard. They also raise generation_, so a viewer can compare
 * numbers to see whether to redraw. Rows and Labels return sorted copies.
 */
#include "banddecoder/BandActivity.h"

#include <algorithm>

namespace varkona {

namespace {

std::string ModeText(const BandSignalInfo& info) {
    std::string m(BandModeName(info.mode));
    // Inversion is shown for QPSK31 alone; an inverted signal not yet settled reads "QPSK31i?".
    if (info.mode == BandMode::Qpsk31 && info.inverted) {
        m += 'i';
    }
    if (!info.modeKnown) {
        m += '?';
    }
    return m;
}

}  // namespace

void BandActivity::Open(int sampleRate) {
    BandDecoderSettings settings;
    settings.sampleRate = sampleRate;
    // Keeps the search 100 Hz below half the sample rate: at 8000 Hz the top is at most 3900 Hz.
    settings.highHz = std::min(settings.highHz, sampleRate / 2.0 - 100.0);
    settings.maxSignals = maxSignals_;
    decoder_ = std::make_unique<BandDecoder>(settings, this);
    // Row ids come from the decoder, so rows of an earlier one must not mix with the new one's.
    // The stations heard stay.
    rows_.clear();
    clipped_ = false;
    ++generation_;
}

void BandActivity::Close() {
    decoder_.reset();
    rows_.clear();
    ++generation_;
}

void BandActivity::Process(std::span<const std::int16_t> samples) {
    if (!decoder_) {
        return;
    }
    decoder_->Process(samples);
    // Frequencies, S/N and modes move slowly: refreshed about once a second.
    const auto second = static_cast<std::uint64_t>(decoder_->Seconds());
    // Compares whole seconds: going from 12.9 to 13.1 refreshes the rows, from 13.1 to 13.8 does
    // not.
    if (second != lastRefresh_) {
        lastRefresh_ = second;
        for (const BandSignalInfo& info : decoder_->Signals()) {
            RowFor(info);
        }
        ++generation_;
    }
}

// Finds the signal's row or appends one. The reference holds only until rows_ next grows or
// shrinks.
BandActivity::Row& BandActivity::RowFor(const BandSignalInfo& info) {
    auto it =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.id == info.id; });
    if (it == rows_.end()) {
        rows_.push_back(Row{});
        it = rows_.end() - 1;
        it->id = info.id;
    }
    it->audioHz = info.frequency;
    // With the dial at 14070 kHz, a 1000 Hz tone is at 14071 kHz, or at 14069 in lower sideband.
    it->dialKhz = dialKhz_ <= 0.0  ? 0.0
                  : lowerSideband_ ? dialKhz_ - info.frequency / 1000.0
                                   : dialKhz_ + info.frequency / 1000.0;
    it->mode = ModeText(info);
    it->snrDb = info.snrDb;
    // A report without a call leaves the known call and its CQ mark in place.
    if (!info.call.empty()) {
        it->call = info.call;
        it->cq = info.cq;
    }
    return *it;
}

void BandActivity::SignalFound(const BandSignalInfo& info) {
    if (forward_ != nullptr) {
        forward_->SignalFound(info);
    }
    RowFor(info);
    ++generation_;
}

void BandActivity::SignalText(const BandSignalInfo& info, std::string_view text) {
    if (forward_ != nullptr) {
        forward_->SignalText(info, text);
    }
    Row& row = RowFor(info);
    const auto blank = [](const std::string& t) {
        return t.find_first_not_of(' ') == std::string::npos;
    };
    for (const char c : text) {
        // Skipped so that CR LF ends one line, not two.
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            // A blank line does not replace the last line that had text.
            if (!blank(row.current)) {
                row.previous = std::move(row.current);
            }
            row.current.clear();
            continue;
        }
        row.current += c;
        // Drops characters from the front, keeping the latest 120.
        if (row.current.size() > kTextLength) {
            row.current.erase(0, row.current.size() - kTextLength);
        }
    }
    // After "CQ CQ" and a newline, that line stays on show until the next one has something other
    // than spaces.
    row.text = blank(row.current) ? row.previous : row.current;
    ++generation_;
}

void BandActivity::SignalGone(const BandSignalInfo& info) {
    if (forward_ != nullptr) {
        forward_->SignalGone(info);
    }
    std::erase_if(rows_, [&](const Row& r) { return r.id == info.id; });
    ++generation_;
}

void BandActivity::StationHeard(const HeardStation& station, bool isNew) {
    if (forward_ != nullptr) {
        forward_->StationHeard(station, isNew);
    }
    // The list outlives the decoder, so after reopening, a station still on it is not announced as
    // new even if the decoder says so.
    const bool added = heard_.Add(station);
    if (heardSink_) {
        heardSink_(*heard_.Find(station.call), added && isNew);
    }
    ++generation_;
}

void BandActivity::Clipping(double seconds) {
    if (forward_ != nullptr) {
        forward_->Clipping(seconds);
    }
    clipped_ = true;
    ++generation_;
}

std::vector<BandActivity::Row> BandActivity::Rows(bool cqOnly) const {
    std::vector<Row> out;
    for (const Row& r : rows_) {
        if (!cqOnly || r.cq) {
            out.push_back(r);
        }
    }
    // rows_ is in order of discovery, so the copy is sorted for display.
    std::sort(out.begin(), out.end(),
              [](const Row& a, const Row& b) { return a.audioHz < b.audioHz; });
    return out;
}

std::vector<std::pair<double, std::string>> BandActivity::Labels() const {
    std::vector<std::pair<double, std::string>> out;
    for (const Row& r : rows_) {
        if (!r.call.empty()) {
            out.emplace_back(r.audioHz, r.call);
        }
    }
    // Pairs sort by frequency first, then by call.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace varkona
