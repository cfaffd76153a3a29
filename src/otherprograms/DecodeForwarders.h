#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "banddecoder/BandDecoder.h"
#include "otherprograms/OtherProgramsSession.h"

namespace varkona {

// Where decodes go, and the wall clock (Unix milliseconds, UTC) they are stamped with.
using DecodeSink = std::function<void(const DecodeReport&)>;
using MillisClock = std::function<std::int64_t()>;

// The ADIF name of a band decoder mode: "PSK31", "PSK63", "QPSK31".
std::string AdifNameOf(BandMode mode);

// Stands between the band decoder and its listener (`next`, may be null),
// passing everything on, and turns each station the decoder accepts into a
// decode: the words its text said ("CQ K1ABC", "W1AW K1ABC"), else "CQ K1ABC"
// for a station calling CQ and "DE K1ABC" for another. A station is reported
// when first accepted and again when heard after `repeatSeconds`.
class BandDecodeForward final : public BandDecoderListener {
public:
    BandDecodeForward(DecodeSink sink, MillisClock clock, BandDecoderListener* next = nullptr,
                      bool offAir = false, double repeatSeconds = 60.0);

    void SetNext(BandDecoderListener* next) { next_ = next; }

    void SignalFound(const BandSignalInfo& info) override;
    void SignalText(const BandSignalInfo& info, std::string_view text) override;
    void SignalGone(const BandSignalInfo& info) override;
    void StationHeard(const HeardStation& station, bool isNew) override;

private:
    DecodeSink sink_;
    MillisClock clock_;
    BandDecoderListener* next_;
    bool offAir_;
    std::int64_t repeatMillis_;
    std::map<int, std::string> recent_;  // the last text of each signal
    int lastSignal_ = -1;
    BandMode lastMode_ = BandMode::Bpsk31;
    std::map<std::string, std::int64_t> reported_;  // call -> when last reported
};

// Channel A's received text cut into lines (at a line end, or at a space
// after 64 characters); each line that names a station as FtStyleMessage
// reads it becomes a decode. The same words are not sent again within
// `repeatSeconds`.
class ChannelTextDecodes {
public:
    ChannelTextDecodes(DecodeSink sink, MillisClock clock, double repeatSeconds = 30.0);

    // One received character (the air character set: CR and LF end a line).
    // `audioHz`, `snrDb` and `mode` describe the channel as it is now.
    void Character(std::uint8_t code, double audioHz, double snrDb, const std::string& mode);
    // Ends the line being collected (the channel was retuned or cleared).
    void Flush();

private:
    void EndLine();

    DecodeSink sink_;
    MillisClock clock_;
    std::int64_t repeatMillis_;
    std::string line_;
    double audioHz_ = 0.0;
    double snrDb_ = 0.0;
    std::string mode_;
    std::string lastMessage_;
    std::int64_t lastMillis_ = 0;
};

}  // namespace varkona
