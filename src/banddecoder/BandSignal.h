#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "banddecoder/BandMode.h"
#include "banddecoder/CallSignFinder.h"
#include "modem/codec/CharacterOutput.h"
#include "modem/receive/ScopeOutput.h"
#include "modem/receive/WeakPskReceiver.h"

namespace varkona {

// Squelch of the band decoder's signals: the channels' rule (open while the signal quality
// reaches 31 - threshold, held open four steps after).
struct BandSquelch {
    bool enabled = true;
    int threshold = 20;  // 0..31
};

// One signal on the band and its receivers. Until its mode is known it runs a receiver for
// each candidate (BPSK31, BPSK63, QPSK31 in both sidebands) and holds their text back; the
// phase changes between symbols tell binary from quaternary modulation and, through the
// convolutional code, QPSK's sideband, and the receivers' signal-to-noise ratios tell the two
// symbol rates apart. Then only the winner runs and its held text is released.
class BandSignal {
public:
    BandSignal(int id, int sampleRate, double frequency, double nowSeconds, BandSquelch squelch);
    BandSignal(const BandSignal&) = delete;
    BandSignal& operator=(const BandSignal&) = delete;
    ~BandSignal();

    void Process(std::span<const std::int16_t> samples);
    // The squelch step, the mode decision and following the signal's drift; every 300 ms.
    void Tick(double nowSeconds);
    // The spectrum shows the signal's centre at `hz`: receivers that cannot pull in by
    // themselves (QPSK31 on a weak signal) are moved there while the mode is open and they
    // have no clear signal.
    void Recentre(double hz);
    // Decides the mode now from what has been seen (the end of a recording).
    void DecideNow();

    // Characters decoded (past the squelch, mode known) since the last call.
    std::string TakeText();
    // The recent text taken, what waits to be taken and, while the mode is open, the leading
    // receiver's held text: for telling a signal's images (harmonics, aliases, leakage) by
    // their text.
    std::string TextSoFar() const;
    // Once the mode is settled: decodes `audio` (the sound from `fromSeconds` to now, ticks
    // `tickSeconds` apart) again with a fresh receiver of that mode, whose text replaces what
    // the losing and winning receivers had, so that the signal's first words are copied by
    // the receiver that suits it. The fresh receiver goes on decoding.
    void Redecode(std::span<const std::int16_t> audio, double fromSeconds, double tickSeconds);
    // True once after the mode was settled.
    bool TakeJustDecided() {
        const bool was = justDecided_;
        justDecided_ = false;
        return was;
    }
    // The signal is no PSK signal (FSK31: a quarter turn at every symbol).
    bool NotPsk() const { return notPsk_; }
    // Where the signal began, as far as the spectrum tells.
    double OnsetSeconds() const { return onsetSeconds_; }
    void SetOnsetSeconds(double s) { onsetSeconds_ = s; }

    int Id() const { return id_; }
    // The signal's carrier frequency in Hz as its receiver tracks it.
    double Frequency() const;
    BandMode Mode() const { return mode_; }
    bool Inverted() const { return inverted_; }
    bool ModeKnown() const { return decided_; }
    // A receiver has had a clear enough signal to open the squelch: a real PSK signal.
    bool Verified() const { return verified_; }
    int Quality() const;
    double StartSeconds() const { return startSeconds_; }
    double LastSeenSeconds() const { return lastSeen_; }
    void Seen(double nowSeconds) { lastSeen_ = nowSeconds; }
    double SnrDb() const { return snrDb_; }
    void SetSnrDb(double db) { snrDb_ = db; }
    CallSignFinder& Calls() { return calls_; }
    // The last call sign picked out of the text, and whether it was calling CQ.
    const std::string& Call() const { return call_; }
    bool CallingCq() const { return cq_; }
    void SetCall(std::string call, bool cq) {
        call_ = std::move(call);
        cq_ = cq;
    }
    // An image of a stronger signal (a harmonic, an alias, leakage): dropped, never shown.
    bool Image() const { return image_; }
    void SetImage() { image_ = true; }
    // Judged a station of its own: may be shown.
    bool Showable() const { return showable_; }
    void SetShowable() { showable_ = true; }
    // Reported to the listener as found.
    bool Announced() const { return announced_; }
    void SetAnnounced() { announced_ = true; }
    // Symbols seen by the classifier (for tests and diagnostics).
    int SymbolsSeen() const { return symbols_; }

private:
    struct Trial;
    class Classifier;

    Trial* Leader() const;
    void Decide(BandMode mode, bool inverted);

    int id_;
    int sampleRate_;
    double startSeconds_;
    double lastSeen_;
    BandSquelch squelch_;
    std::vector<std::unique_ptr<Trial>> trials_;
    std::unique_ptr<Classifier> classifier_;
    BandMode mode_ = BandMode::Bpsk31;
    bool inverted_ = false;
    bool decided_ = false;
    bool justDecided_ = false;
    bool verified_ = false;
    bool notPsk_ = false;
    bool image_ = false;
    bool showable_ = false;
    int fskTicks_ = 0;
    double onsetSeconds_ = 0.0;
    std::string recent_;
    int baudVote_ = 0;
    int quaternaryTicks_ = 0;
    int binaryTicks_ = 0;
    double lastTick_ = 0.0;
    int symbols_ = 0;
    double snrDb_ = -99.0;
    std::string text_;
    CallSignFinder calls_;
    std::string call_;
    bool cq_ = false;
    bool announced_ = false;
};

}  // namespace varkona
