#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "banddecoder/BandMode.h"
#include "banddecoder/BandSignal.h"
#include "banddecoder/SignalDetector.h"
#include "banddecoder/StationsHeard.h"

namespace varkona {

struct BandDecoderSettings {
    int sampleRate = 11025;
    double lowHz = 200.0;  // the band searched, Hz
    double highHz = 3500.0;
    int maxSignals = 40;  // signals decoded at once
    BandSquelch squelch{};
    // A trace must stand this far over the noise in its width to be tried as a signal.
    double detectDb = 3.0;
    // A signal whose trace has been gone this long is dropped.
    double retireSeconds = 10.0;
};

// What the band decoder reports about one signal.
struct BandSignalInfo {
    int id = 0;
    double frequency = 0.0;  // Hz
    BandMode mode = BandMode::Bpsk31;
    bool inverted = false;  // QPSK31 in the other sideband
    bool modeKnown = false;
    double snrDb = 0.0;  // in a 3 kHz bandwidth
    int quality = 0;     // 0..31
    std::string call;    // the last call sign picked out of its text, if any
    bool cq = false;     // that station is calling CQ
    double firstSeconds = 0.0;
};

// Receives the band decoder's news, on the thread that feeds it.
class BandDecoderListener {
public:
    virtual ~BandDecoderListener() = default;
    // A new signal has shown itself to be PSK.
    virtual void SignalFound(const BandSignalInfo&) {}
    // Text decoded from a signal (any bytes; CR LF as received).
    virtual void SignalText(const BandSignalInfo&, std::string_view) {}
    // A signal has been gone for a while and is no longer decoded.
    virtual void SignalGone(const BandSignalInfo&) {}
    // A station accepted as heard: its call picked out of a signal's text ("de CALL", or said
    // twice in a row) and heard at least twice on the band (the same call said again, by it
    // or by another station), so that a call misread once is never reported. `isNew` the
    // first time the call is accepted: the event to report a station onward on.
    virtual void StationHeard(const HeardStation&, bool) {}
    // The audio is clipped (said once, `seconds` into the decoding).
    virtual void Clipping(double /*seconds*/) {}
};

// Decodes every BPSK31, BPSK63 and QPSK31 signal in the band at once. Fed the capture blocks
// the channels get; finds signals in the spectrum, starts receivers on them, learns each
// one's mode, follows it and drops it when it has gone; picks call signs out of the text.
class BandDecoder {
public:
    explicit BandDecoder(const BandDecoderSettings& settings,
                         BandDecoderListener* listener = nullptr);
    BandDecoder(const BandDecoder&) = delete;
    BandDecoder& operator=(const BandDecoder&) = delete;
    ~BandDecoder();

    void SetListener(BandDecoderListener* listener) { listener_ = listener; }
    // Decodes a block of audio at the sample rate given.
    void Process(std::span<const std::int16_t> samples);
    // The end of a recording: signals still being classified take the mode seen so far, and
    // their text is delivered.
    void Finish();
    // Forgets every signal (the stations heard are kept).
    void Reset();

    // The signals being decoded, lowest frequency first (only those shown to be PSK).
    std::vector<BandSignalInfo> Signals() const;
    const StationsHeard& Heard() const { return heard_; }
    // Seconds of audio decoded.
    double Seconds() const { return static_cast<double>(samples_) / settings_.sampleRate; }
    const BandDecoderSettings& Settings() const { return settings_; }
    // Signals being tried or decoded, verified or not.
    std::size_t Receivers() const { return signals_.size(); }
    // The audio was found clipped.
    bool Clipped() const { return clippingSaid_; }

private:
    struct Rejected {
        double frequency;
        double untilSeconds;
    };
    // A call picked out once and waiting to be heard again.
    struct Candidate {
        HeardStation heard;
        int signalId;
    };

    void Frame();
    void WatchClipping(std::span<const std::int16_t> samples);
    // Whether the unannounced signal `s` may be shown: a PSK signal, and not an image of a
    // stronger one (a harmonic, an alias or leakage carrying the same text).
    enum class Standing { Wait, Station, Image };
    Standing Judge(const BandSignal& s) const;
    void Redecode(BandSignal& signal);
    void Accept(BandSignal* signal, const HeardStation& heard);
    // Feeds a new signal's receivers the audio of the last few seconds, with its ticks.
    void Replay(BandSignal& signal);
    void Tick();
    void Deliver(BandSignal& signal);
    void PickCalls(BandSignal& signal, std::string_view text);
    // A word of the signal's text completed, and the call it may have given.
    void Consider(BandSignal& signal, const std::optional<CallSignFinder::Found>& found);
    BandSignalInfo Info(const BandSignal& signal) const;

    BandDecoderSettings settings_;
    BandDecoderListener* listener_;
    SignalDetector detector_;
    std::vector<std::unique_ptr<BandSignal>> signals_;
    std::vector<Rejected> rejected_;
    // Peaks seen in the last frames and not yet tried: a signal is tried once its trace has
    // stood for a few frames, at the centre it settles to.
    struct Pending {
        double frequency;
        int frames;
        bool seen;
        double firstSeconds;
    };
    std::vector<Pending> pending_;
    std::vector<std::int16_t> history_;  // the last few seconds, a ring
    std::size_t historyAt_ = 0;
    std::vector<std::int16_t> replay_;
    StationsHeard heard_;
    std::map<std::string, int> callWords_;  // call-like words heard on the band, how often
    std::vector<Candidate> candidates_;
    // Clipping: full-scale samples and flat tops in the current second.
    int clippedSamples_ = 0;
    std::array<int, 2> flatTops_{};  // above and below zero
    std::int16_t lastSample_ = 0;
    int run_ = 0;
    std::uint64_t clipSecondEnd_ = 0;
    bool clippingSaid_ = false;
    std::uint64_t samples_ = 0;
    std::uint64_t nextTick_ = 0;
    std::uint64_t tickSamples_;
    int nextId_ = 1;
};

}  // namespace varkona
