#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "banddecoder/BandDecoder.h"

namespace varkona {

// What the "Band activity" panel shows, without any widget: a band decoder fed while the panel
// is open, one row per signal with the end of its text, and the stations heard. Closed, it
// holds no decoder and costs nothing.
class BandActivity : public BandDecoderListener {
public:
    struct Row {
        int id = 0;
        double audioHz = 0.0;
        double dialKhz = 0.0;  // the RF frequency, kHz; 0 when no dial is known
        std::string mode;  // "BPSK31", "BPSK63", "QPSK31", "QPSK31i"; "?" appended until settled
        double snrDb = 0.0;
        std::string call;
        bool cq = false;
        // The line being received, or the last one while the new one has nothing but spaces
        // (Windows-1252 bytes).
        std::string text;
        std::string current;   // the line being received
        std::string previous;  // the last complete line
    };

    // Called for each call sign picked out of the text (`isNew` the first time).
    using HeardSink = std::function<void(const HeardStation&, bool isNew)>;

    // Characters kept per row.
    static constexpr std::size_t kTextLength = 120;

    BandActivity() = default;

    // Starts (with the capture's sample rate) or stops decoding; stopping drops the signals but
    // keeps the stations heard.
    void Open(int sampleRate);
    void Close();
    bool IsOpen() const { return decoder_ != nullptr; }

    // The capture blocks, while open.
    void Process(std::span<const std::int16_t> samples);
    // The station's dial frequency in kHz (0: unknown) and its sideband, for
    // the RF column (dial + audio, or dial - audio in lower sideband).
    void SetDialKhz(double khz, bool lowerSideband = false) {
        dialKhz_ = khz;
        lowerSideband_ = lowerSideband;
    }
    void SetHeardSink(HeardSink sink) { heardSink_ = std::move(sink); }
    void SetMaxSignals(int n) { maxSignals_ = n; }
    // Also passes everything the decoder reports to `listener` (or none).
    void SetForward(BandDecoderListener* listener) { forward_ = listener; }
    // The decoder while open (for its end-of-recording Finish), else null.
    BandDecoder* Decoder() { return decoder_.get(); }

    // The rows, lowest frequency first; only CQ callers when `cqOnly`.
    std::vector<Row> Rows(bool cqOnly = false) const;
    // Call-sign labels for the waterfall: (audio Hz, call) of the signals with a known call.
    std::vector<std::pair<double, std::string>> Labels() const;
    const StationsHeard& Heard() const { return heard_; }
    // Seconds decoded since opened.
    double Seconds() const { return decoder_ ? decoder_->Seconds() : 0.0; }
    // Rises with every change the panel should show.
    std::uint64_t Generation() const { return generation_; }

    // BandDecoderListener
    void SignalFound(const BandSignalInfo& info) override;
    void SignalText(const BandSignalInfo& info, std::string_view text) override;
    void SignalGone(const BandSignalInfo& info) override;
    void StationHeard(const HeardStation& station, bool isNew) override;
    void Clipping(double seconds) override;

    // The audio was found clipped since opened (for a warning beside the rows).
    bool Clipped() const { return clipped_; }

private:
    Row& RowFor(const BandSignalInfo& info);

    std::unique_ptr<BandDecoder> decoder_;
    std::vector<Row> rows_;
    StationsHeard heard_;
    HeardSink heardSink_;
    BandDecoderListener* forward_ = nullptr;
    double dialKhz_ = 0.0;
    bool clipped_ = false;
    bool lowerSideband_ = false;
    int maxSignals_ = 40;
    std::uint64_t generation_ = 0;
    std::uint64_t lastRefresh_ = 0;
};

}  // namespace varkona
