/*
 * Builds IPFIX messages as plain bytes, in network byte order. Encode writes the header, the
 * template sets when asked, the receiver record and as many sender records as fit. OpenSet leaves
 * a length of zero that CloseSet fills in, and the message length is patched in the same way at
 * the end. The field order in TemplateSets has to match the order in which Encode and SenderRecord
 * write the values, since the records carry no field names.
 */
#include "report/SpotEncoder.h"

#include <algorithm>

namespace varkona {

namespace {

// Field numbers of the network's information elements.
constexpr std::uint16_t kSenderCallsign = 1;
constexpr std::uint16_t kReceiverCallsign = 2;
constexpr std::uint16_t kReceiverLocator = 4;
constexpr std::uint16_t kFrequency = 5;
constexpr std::uint16_t kSnr = 6;
constexpr std::uint16_t kDecoderSoftware = 8;
constexpr std::uint16_t kAntennaInformation = 9;
constexpr std::uint16_t kMode = 10;
constexpr std::uint16_t kInformationSource = 11;
// IANA's flowStartSeconds.
constexpr std::uint16_t kFlowStartSeconds = 150;
// As a field length, 0xFFFF tells the reader that each value brings its own length.
constexpr std::uint16_t kVariable = 0xFFFF;
// A length byte of 255 announces IPFIX's three-byte form, so 254 is the longest string one byte
// can describe.
constexpr std::size_t kMaxString = 254;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

void Set16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

void PutString(std::vector<std::uint8_t>& out, const std::string& s) {
    const std::size_t n = std::min(s.size(), kMaxString);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
}

// An enterprise field specifier of the network.
void PutField(std::vector<std::uint8_t>& out, std::uint16_t id, std::uint16_t length) {
    // The top bit says that an enterprise number follows: field 2 goes out as 0x8002, its length,
    // then kEnterprise, eight bytes in all.
    Put16(out, 0x8000u | id);
    Put16(out, length);
    Put32(out, SpotEncoder::kEnterprise);
}

// Opens a set; CloseSet pads it to four bytes and writes its length.
std::size_t OpenSet(std::vector<std::uint8_t>& out, std::uint16_t id) {
    const std::size_t at = out.size();
    Put16(out, id);
    Put16(out, 0);
    return at;
}

// The length covers the four-byte header and the padding. The options template set without an
// antenna is 4 + 6 + 24 = 34 bytes, so two zeros bring it to 36.
void CloseSet(std::vector<std::uint8_t>& out, std::size_t at) {
    while ((out.size() - at) % 4 != 0) {
        out.push_back(0);
    }
    Set16(out, at + 2, out.size() - at);
}

std::vector<std::uint8_t> SenderRecord(const Spot& s) {
    std::vector<std::uint8_t> r;
    PutString(r, s.call);
    Put32(r, s.frequencyHz);
    // A signed byte in two's complement: -200 is clamped to -128 and sent as 0x80.
    r.push_back(
        static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(s.snrDb, -128, 127))));
    PutString(r, s.mode);
    r.push_back(1);  // informationSource: automatically extracted
    Put32(r, s.utc);
    return r;
}

}  // namespace

SpotEncoder::SpotEncoder(SpotReceiver receiver, std::uint32_t observationDomain)
    : receiver_(std::move(receiver)), domain_(observationDomain) {}

std::vector<std::uint8_t> SpotEncoder::TemplateSets() const {
    std::vector<std::uint8_t> out;
    const bool antenna = !receiver_.antenna.empty();
    std::size_t set = OpenSet(out, 3);  // options template set
    Put16(out, kReceiverTemplate);
    // The count must agree with the PutField calls below, and the antenna test with the one in
    // Encode.
    Put16(out, antenna ? 4 : 3);
    // The receiver's call is the scope: IPFIX wants at least one scope field in
    // an options template (a count of 0 reads as malformed); the record's
    // layout is the same either way.
    Put16(out, 1);
    PutField(out, kReceiverCallsign, kVariable);
    PutField(out, kReceiverLocator, kVariable);
    PutField(out, kDecoderSoftware, kVariable);
    if (antenna) {
        PutField(out, kAntennaInformation, kVariable);
    }
    CloseSet(out, set);

    set = OpenSet(out, 2);  // template set
    Put16(out, kSenderTemplate);
    Put16(out, 6);
    PutField(out, kSenderCallsign, kVariable);
    PutField(out, kFrequency, 4);
    PutField(out, kSnr, 1);
    PutField(out, kMode, kVariable);
    PutField(out, kInformationSource, 1);
    // An IANA field carries neither the enterprise bit nor the enterprise number, so it does not
    // go through PutField.
    Put16(out, kFlowStartSeconds);
    Put16(out, 4);
    CloseSet(out, set);
    return out;
}

std::vector<std::uint8_t> SpotEncoder::Encode(std::span<const Spot> spots, std::uint32_t exportTime,
                                              bool withTemplates, std::size_t& used) {
    std::vector<std::uint8_t> out;
    Put16(out, 10);  // IPFIX
    Put16(out, 0);   // length, below
    Put32(out, exportTime);
    Put32(out, sequence_);
    Put32(out, domain_);
    if (withTemplates) {
        const auto templates = TemplateSets();
        out.insert(out.end(), templates.begin(), templates.end());
    }
    std::size_t set = OpenSet(out, kReceiverTemplate);
    PutString(out, receiver_.call);
    PutString(out, receiver_.locator);
    PutString(out, receiver_.software);
    if (!receiver_.antenna.empty()) {
        PutString(out, receiver_.antenna);
    }
    CloseSet(out, set);

    used = 0;
    std::vector<std::uint8_t> records;
    for (const Spot& s : spots) {
        // With 100 bytes already in out, the records may grow to 1292: 100 + 4 + 1292 + 3 = 1399,
        // and one byte more reaches the limit.
        const auto r = SenderRecord(s);
        // The set's header and up to three bytes of padding come on top.
        if (out.size() + 4 + records.size() + r.size() + 3 >= kMaxDatagram) {
            break;
        }
        records.insert(records.end(), r.begin(), r.end());
        ++used;
    }
    if (used > 0) {
        set = OpenSet(out, kSenderTemplate);
        out.insert(out.end(), records.begin(), records.end());
        CloseSet(out, set);
    }
    Set16(out, 2, out.size());
    // The header took the old value, so this sets up the next message: three spots move it by 4.
    sequence_ += static_cast<std::uint32_t>(used) + 1;  // the receiver record counts too
    return out;
}

}  // namespace varkona
