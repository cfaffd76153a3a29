/*
 * Decodes IPFIX messages into plain records for tests to check, and writes datagrams to a capture
 * file for an outside tool. ReadIpfix walks the message set by set: template sets fill the
 * caller's template map, and data sets are decoded through it. The map outlives the call, so
 * messages of one stream must be read in order with the same map. Any malformed part ends the
 * reading with an error text and no message, though templates learnt up to then stay in the map.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varkona::test {

// Reads the reception-report network's IPFIX messages back, independently of
// the encoder: the header, every set with its padding checked, the templates
// they define and the records of the data sets decoded through them.
struct IpfixField {
    std::uint16_t id = 0;  // without the enterprise bit
    std::uint16_t length = 0;
    // Stays 0 when the field carries no enterprise number.
    std::uint32_t enterprise = 0;
};

// Values are filed under the field id alone, without the enterprise number.
struct IpfixRecord {
    std::uint16_t templateId = 0;
    std::map<std::uint16_t, std::string> strings;   // variable-length fields
    std::map<std::uint16_t, std::int64_t> numbers;  // fixed-length fields (big-endian)
};

struct IpfixMessage {
    std::uint16_t version = 0;
    std::uint32_t exportTime = 0, sequence = 0, domain = 0;
    // The id of each set in message order, template sets included.
    std::vector<std::uint16_t> setIds;
    std::vector<IpfixRecord> records;
};

// Templates learnt from earlier messages of the same stream.
using IpfixTemplates = std::map<std::uint16_t, std::vector<IpfixField>>;

// The message in `bytes`, or nothing (and `error` says why) when anything is
// malformed: a length that disagrees, a set running past the end, a record
// cut short, a data set without its template, non-zero padding.
inline std::optional<IpfixMessage> ReadIpfix(const std::vector<std::uint8_t>& bytes,
                                             IpfixTemplates& templates, std::string& error) {
    // Big-endian, as IPFIX sends its numbers: bytes 01 02 give 258. There is no bounds check here,
    // so callers test the remaining length first.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
    };
    if (bytes.size() < 16) {
        error = "short header";
        return std::nullopt;
    }
    IpfixMessage m;
    m.version = u16(0);
    // The stated length counts the header too and must cover the whole buffer, so a buffer holds
    // exactly one message.
    if (u16(2) != bytes.size()) {
        error = "message length " + std::to_string(u16(2)) + " for " +
                std::to_string(bytes.size()) + " bytes";
        return std::nullopt;
    }
    m.exportTime = u32(4);
    m.sequence = u32(8);
    m.domain = u32(12);
    std::size_t at = 16;
    while (at < bytes.size()) {
        if (at + 4 > bytes.size()) {
            error = "set header cut short";
            return std::nullopt;
        }
        const std::uint16_t id = u16(at);
        const std::size_t length = u16(at + 2);
        // A set's length includes its own 4-byte header. A smaller value would place the end
        // before the body, and 0 would keep the loop on the same set forever.
        if (length < 4 || at + length > bytes.size()) {
            error = "set length " + std::to_string(length);
            return std::nullopt;
        }
        m.setIds.push_back(id);
        const std::size_t end = at + length;
        std::size_t p = at + 4;
        if (id == 2 || id == 3) {
            // Set 2 holds templates and set 3 options templates, whose header has 2 more bytes for
            // the scope field count. That count is skipped, and scope fields are read like the
            // others.
            const std::size_t header = id == 3 ? 6 : 4;
            while (p + header <= end) {
                const std::uint16_t tid = u16(p);
                const std::uint16_t count = u16(p + 2);
                // Template ids start at 256, so a 0 here can only be padding; the check at the end
                // of the set then covers the rest.
                if (tid == 0) {
                    break;  // padding
                }
                p += header;
                std::vector<IpfixField> fields;
                for (int i = 0; i < count; ++i) {
                    if (p + 4 > end) {
                        error = "template field cut short";
                        return std::nullopt;
                    }
                    IpfixField f;
                    // The top bit says that a 4-byte enterprise number follows: 0x8002 is field 2
                    // with such a number, 0x0002 is field 2 without.
                    f.id = u16(p) & 0x7FFF;
                    f.length = u16(p + 2);
                    const bool enterprise = (u16(p) & 0x8000) != 0;
                    p += 4;
                    if (enterprise) {
                        if (p + 4 > end) {
                            error = "enterprise number cut short";
                            return std::nullopt;
                        }
                        f.enterprise = u32(p);
                        p += 4;
                    }
                    fields.push_back(f);
                }
                // A template sent again under the same id replaces the earlier one.
                templates[tid] = fields;
            }
        } else if (id >= 256) {
            // A data set's id is the id of the template that describes its records.
            const auto t = templates.find(id);
            if (t == templates.end()) {
                error = "data set " + std::to_string(id) + " without its template";
                return std::nullopt;
            }
            while (p < end) {
                // What is left shorter than a record's smallest size is padding.
                std::size_t minimum = 0;
                for (const IpfixField& f : t->second) {
                    // 0xFFFF marks a variable length, which takes at least its length byte. Fields
                    // of variable, 4 and 1 bytes need 6, so 3 bytes left over are padding.
                    minimum += f.length == 0xFFFF ? 1 : f.length;
                }
                if (end - p < minimum) {
                    break;
                }
                IpfixRecord r;
                r.templateId = id;
                for (const IpfixField& f : t->second) {
                    if (f.length == 0xFFFF) {
                        // The first byte is the string's length. 255 would announce a longer
                        // length in the next two bytes; that form is refused, so strings reach 254
                        // bytes at most.
                        const std::size_t n = bytes[p];
                        if (n == 255 || p + 1 + n > end) {
                            error = "string cut short";
                            return std::nullopt;
                        }
                        r.strings[f.id] = std::string(bytes.begin() + static_cast<long>(p + 1),
                                                      bytes.begin() + static_cast<long>(p + 1 + n));
                        p += 1 + n;
                    } else {
                        if (p + f.length > end) {
                            error = "field cut short";
                            return std::nullopt;
                        }
                        std::int64_t v = 0;
                        for (int i = 0; i < f.length; ++i) {
                            v = v << 8 | bytes[p + static_cast<std::size_t>(i)];
                        }
                        // For example, the byte 0xF4 is read as 244 and becomes -12.
                        if (f.length == 1 && v > 127) {
                            v -= 256;  // the one-byte fields here are signed (sNR)
                        }
                        r.numbers[f.id] = v;
                        p += f.length;
                    }
                }
                m.records.push_back(r);
            }
        }
        // Starts where the parsing stopped, so whatever was not taken as a template or record must
        // be zero.
        for (; p < end; ++p) {
            if (bytes[p] != 0) {
                error = "non-zero padding in set " + std::to_string(id);
                return std::nullopt;
            }
        }
        at = end;
    }
    return m;
}

// Writes `datagrams` as UDP packets from 127.0.0.1 to 127.0.0.1:`port` into a
// pcap file (raw IPv4 link type) that tshark reads; false when it cannot.
inline bool WriteUdpPcap(const std::string& path,
                         const std::vector<std::vector<std::uint8_t>>& datagrams, int port) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // Written byte by byte, so the file is little-endian on any host; readers tell the byte order
    // from the magic number that comes first.
    auto le32 = [&](std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    le32(0xa1b2c3d4);
    // Two 16-bit numbers in one write: the major version lands in the low half and so comes first
    // in the file.
    le32(2 | 4u << 16);  // version 2.4
    le32(0);
    le32(0);
    le32(65535);
    le32(228);  // LINKTYPE_IPV4
    std::uint32_t seconds = 0;
    for (const auto& d : datagrams) {
        std::vector<std::uint8_t> p;
        const auto be16 = [&](std::size_t v) {
            p.push_back(static_cast<std::uint8_t>(v >> 8));
            p.push_back(static_cast<std::uint8_t>(v));
        };
        // 20 bytes of IPv4 header and 8 of UDP header: a datagram of 100 bytes makes a packet of
        // 128.
        const std::size_t total = 20 + 8 + d.size();
        p = {0x45, 0};
        be16(total);
        // Among these are the time to live (64), the protocol (17, UDP) and both loopback
        // addresses.
        p.insert(p.end(), {0, 0, 0, 0, 64, 17, 0, 0, 127, 0, 0, 1, 127, 0, 0, 1});
        be16(40000);
        be16(static_cast<std::size_t>(port));
        be16(8 + d.size());
        // A UDP checksum of 0 over IPv4 means that none was computed.
        be16(0);
        p.insert(p.end(), d.begin(), d.end());
        // Packets are stamped one second apart from 0, which keeps their order visible.
        le32(seconds++);
        le32(0);
        // The captured and the original length are equal, because no packet is truncated.
        le32(static_cast<std::uint32_t>(p.size()));
        le32(static_cast<std::uint32_t>(p.size()));
        std::fwrite(p.data(), 1, p.size(), f);
    }
    // Closing flushes what is still buffered, so a write that fails at this point also gives
    // false.
    return std::fclose(f) == 0;
}

}  // namespace varkona::test
