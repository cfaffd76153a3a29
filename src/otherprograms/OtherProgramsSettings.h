#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varkona {

class SettingsStore;

// A HOST:PORT destination (a numeric address or a host name; IPv6 in
// brackets: "[::1]:2237").
struct UdpTarget {
    std::string host = "127.0.0.1";
    std::uint16_t port = 0;

    std::string ToString() const;
    bool operator==(const UdpTarget&) const = default;
};

// Reads "HOST:PORT", "HOST" (with `defaultPort`) or ":PORT" (on 127.0.0.1).
// Nothing, and *error set to a one-line reason, when it is not one.
std::optional<UdpTarget> ParseUdpTarget(std::string_view text, std::uint16_t defaultPort,
                                        std::string* error = nullptr);

inline constexpr std::uint16_t kN1mmDefaultPort = 12060;
inline constexpr std::uint16_t kAdifUdpDefaultPort = 2333;

// What the operator lets other programs see and do (the settings section
// "Other programs"). Everything that goes out is off until switched on.
struct OtherProgramsSettings {
    // The WSJT-X UDP messages: decodes, status and logged contacts out,
    // replies and commands in.
    bool wsjtxEnabled = false;
    UdpTarget wsjtx{"127.0.0.1", 2237};
    // A multicast group the messages go to as well (same port); empty: none.
    std::string multicastGroup;
    // Incoming messages are taken only from this address; a loopback address
    // stands for every loopback address.
    std::string acceptFrom = "127.0.0.1";
    // Whether another program may put text on the air (free text with send).
    bool allowTransmit = false;
    // The contest loggers' contact broadcast ("contactinfo" XML).
    bool n1mmEnabled = false;
    UdpTarget n1mm{"127.0.0.1", kN1mmDefaultPort};
    // One ADIF record per saved contact.
    bool adifEnabled = false;
    UdpTarget adif{"127.0.0.1", kAdifUdpDefaultPort};
    // The id other programs know this station's messages by.
    std::string id = "Varkona";

    bool AnyEnabled() const { return wsjtxEnabled || n1mmEnabled || adifEnabled; }
    bool operator==(const OtherProgramsSettings&) const = default;

    static constexpr const char* kSection = "Other programs";
    // Reads the section (missing or unusable values keep their defaults).
    static OtherProgramsSettings Load(SettingsStore& store);
    // Writes the section; false when the file could not be written.
    bool Save(SettingsStore& store) const;
};

// The station's locator (Station/Locator), which the other programs are told.
std::string StationLocator(SettingsStore& store);

// Whether `address` (numeric IPv4 or IPv6) is a loopback address.
bool IsLoopbackAddress(std::string_view address);
// Whether a datagram from `sender` is taken when the operator accepts
// `acceptFrom`: the same address, or both loopback.
bool SenderAccepted(std::string_view sender, std::string_view acceptFrom);

// Why `text` cannot be the address commands are accepted from (an IPv4 or
// IPv6 address, or "localhost"); empty when it can.
std::string AcceptFromProblem(std::string_view text);
// Why `text` cannot be a multicast group (an IPv4 address in 224.0.0.0/4 or
// an IPv6 one in ff00::/8); empty when it can, or when it is empty (none).
std::string MulticastGroupProblem(std::string_view text);

}  // namespace varkona
