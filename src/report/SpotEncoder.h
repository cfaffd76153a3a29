#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varkona {

// The receiving station, as every report names it.
struct SpotReceiver {
    std::string call;
    std::string locator;
    std::string software;  // "Varkona 1.7"
    std::string antenna;   // optional; left out of the record when empty
};

// One station heard.
struct Spot {
    std::string call;
    std::uint32_t frequencyHz = 0;  // RF
    int snrDb = 0;                  // -128..127 after clamping
    std::string mode;               // the ADIF mode name: "PSK31", "PSK63", "QPSK31"
    std::uint32_t utc = 0;          // when heard, seconds since 1970
};

// The reception-report network's messages: IPFIX (version 10) with the
// network's enterprise number 30351. A message holds the options template
// of the receiver record (set 3, template 0x9992, the receiver's call as its
// scope) and the template of the
// sender records (set 2, template 0x9993) when asked, then one receiver
// record (set 0x9992) and sender records (set 0x9993). Strings are
// length-prefixed (one byte, at most 254 bytes kept); sets are padded with
// zeros to four bytes. No sockets here: spots in, bytes out.
class SpotEncoder {
public:
    static constexpr std::uint32_t kEnterprise = 30351;
    static constexpr std::uint16_t kReceiverTemplate = 0x9992;
    static constexpr std::uint16_t kSenderTemplate = 0x9993;
    // Datagrams stay below this many bytes.
    static constexpr std::size_t kMaxDatagram = 1400;

    SpotEncoder(SpotReceiver receiver, std::uint32_t observationDomain);

    // One message with as many of `spots` (from the front) as fit below
    // kMaxDatagram; `used` says how many. `exportTime`: seconds since 1970.
    // The sequence number counts the data records (receiver and senders) sent before.
    std::vector<std::uint8_t> Encode(std::span<const Spot> spots, std::uint32_t exportTime,
                                     bool withTemplates, std::size_t& used);

    // The template sets alone (as Encode puts them first).
    std::vector<std::uint8_t> TemplateSets() const;
    std::uint32_t Sequence() const { return sequence_; }

private:
    SpotReceiver receiver_;
    std::uint32_t domain_;
    std::uint32_t sequence_ = 0;
};

}  // namespace varkona
