/*
 * Reads, writes and checks the settings that decide where datagrams go and whose commands are
 * taken. Loading starts from the defaults and replaces a value only when the store holds a usable
 * one, and destinations travel as text that the parser here reads back. The address checks serve
 * two moments: the functions that return a problem text judge what is typed, and the sender check
 * compares each incoming datagram's source with the accepted address.
 */
#include "otherprograms/OtherProgramsSettings.h"

#include <arpa/inet.h>

#include <charconv>
#include <string>

#include "base/SettingsStore.h"

namespace varkona {

namespace {

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: from_chars skips no blanks and stops at the first other
    // character, so "2237x" fails on the end pointer and " 2237" on the error code. Port 0 is
    // refused as it names no destination.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// The target's present port serves as the default, so a stored "localhost" for the contact
// broadcast becomes localhost:12060. Missing or unreadable text leaves the target as it was.
void LoadTarget(SettingsStore& store, const char* key, UdpTarget& target) {
    const std::string text = store.ReadString(OtherProgramsSettings::kSection, key, "");
    if (auto parsed = ParseUdpTarget(text, target.port)) {
        target = *parsed;
    }
}

}  // namespace

// An IPv6 host needs the brackets, because ParseUdpTarget takes unbracketed text with several
// colons for an address without a port. "::1" with 2237 gives "[::1]:2237", which reads back the
// same.
std::string UdpTarget::ToString() const {
    if (host.find(':') != std::string::npos) {
        return "[" + host + "]:" + std::to_string(port);
    }
    return host + ":" + std::to_string(port);
}

// Trims blanks, splits host from port, checks the host's characters, then settles the port. The
// host is not resolved, so a well-formed name that does not exist is accepted. `error` is written
// only on failure.
std::optional<UdpTarget> ParseUdpTarget(std::string_view text, std::uint16_t defaultPort,
                                        std::string* error) {
    const auto fail = [&](const std::string& why) -> std::optional<UdpTarget> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return fail("no address given (HOST:PORT)");
    }
    UdpTarget target;
    std::string_view host = text;
    std::optional<std::string_view> port;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) {
            return fail("'" + std::string(text) + "' lacks the closing ']'");
        }
        // In "[::1]:2237" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, and the rest is ":2237".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') {
                return fail("'" + std::string(text) + "' is not HOST:PORT");
            }
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // The last colon differs from the first, so there are at least two.
        if (text.find(':') != colon) {
            // A bare IPv6 address: no port.
            host = text;
        } else {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
    }
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        // Rejects blanks, control characters and everything outside ASCII. A slash catches a
        // pasted URL, and brackets are left over only when misplaced.
        if (c <= ' ' || c >= 0x7f || ch == '/' || ch == '[' || ch == ']') {
            return fail("'" + std::string(host) + "' is not a host name or address");
        }
    }
    // ":2237" leaves the host empty, which stands for this computer.
    target.host = host.empty() ? "127.0.0.1" : std::string(host);
    // A colon with nothing after it counts as a given port and fails in ParsePort; the default
    // applies only when there is no colon for a port.
    if (port) {
        const auto p = ParsePort(*port);
        if (!p) {
            return fail("the port must be 1 to 65535, not '" + std::string(*port) + "'");
        }
        target.port = *p;
    } else {
        // A default of 0 means the caller requires the port to be written out.
        if (defaultPort == 0) {
            return fail("'" + std::string(text) + "' lacks the port (HOST:PORT)");
        }
        target.port = defaultPort;
    }
    return target;
}

OtherProgramsSettings OtherProgramsSettings::Load(SettingsStore& store) {
    OtherProgramsSettings s;
    s.wsjtxEnabled = store.ReadBool(kSection, "WsjtxEnabled", s.wsjtxEnabled);
    LoadTarget(store, "WsjtxTarget", s.wsjtx);
    s.multicastGroup = store.ReadString(kSection, "MulticastGroup", s.multicastGroup);
    s.acceptFrom = store.ReadString(kSection, "AcceptFrom", s.acceptFrom);
    // An empty address would match no sender in SenderAccepted, so it falls back to loopback.
    if (s.acceptFrom.empty()) {
        s.acceptFrom = "127.0.0.1";
    }
    s.allowTransmit = store.ReadBool(kSection, "AllowTransmit", s.allowTransmit);
    s.n1mmEnabled = store.ReadBool(kSection, "ContactInfoEnabled", s.n1mmEnabled);
    LoadTarget(store, "ContactInfoTarget", s.n1mm);
    s.adifEnabled = store.ReadBool(kSection, "AdifEnabled", s.adifEnabled);
    LoadTarget(store, "AdifTarget", s.adif);
    const std::string id = store.ReadString(kSection, "Id", s.id);
    // An empty id is not taken over, as incoming messages are matched against the id.
    if (!id.empty()) {
        s.id = id;
    }
    return s;
}

// The key names must stay the same as in Load, or a saved value comes back as its default.
bool OtherProgramsSettings::Save(SettingsStore& store) const {
    SettingsStore::Batch batch(store);
    store.WriteBool(kSection, "WsjtxEnabled", wsjtxEnabled);
    store.WriteString(kSection, "WsjtxTarget", wsjtx.ToString());
    store.WriteString(kSection, "MulticastGroup", multicastGroup);
    store.WriteString(kSection, "AcceptFrom", acceptFrom);
    store.WriteBool(kSection, "AllowTransmit", allowTransmit);
    store.WriteBool(kSection, "ContactInfoEnabled", n1mmEnabled);
    store.WriteString(kSection, "ContactInfoTarget", n1mm.ToString());
    store.WriteBool(kSection, "AdifEnabled", adifEnabled);
    store.WriteString(kSection, "AdifTarget", adif.ToString());
    store.WriteString(kSection, "Id", id);
    return batch.Finish();
}

std::string StationLocator(SettingsStore& store) {
    return store.ReadString("Station", "Locator", "");
}

bool IsLoopbackAddress(std::string_view address) {
    if (address.starts_with("::ffff:")) {
        address.remove_prefix(7);
    }
    return address.starts_with("127.") || address == "::1" || address == "localhost";
}

bool SenderAccepted(std::string_view sender, std::string_view acceptFrom) {
    if (IsLoopbackAddress(acceptFrom)) {
        return IsLoopbackAddress(sender);
    }
    if (sender.starts_with("::ffff:")) {
        sender.remove_prefix(7);
    }
    // Compared as text, so the accepted address must be spelled the way the socket layer reports
    // it.
    return !sender.empty() && sender == acceptFrom;
}

std::string AcceptFromProblem(std::string_view text) {
    const std::string address(text);
    in_addr v4{};
    in6_addr v6{};
    // inet_pton takes complete numeric addresses only and looks up no names, so "localhost" needs
    // its own test. The parsed addresses themselves are not used.
    if (address == "localhost" || inet_pton(AF_INET, address.c_str(), &v4) == 1 ||
        inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        return {};
    }
    return "commands can only be accepted from an IP address such as 127.0.0.1, not '" + address +
           "'";
}

std::string MulticastGroupProblem(std::string_view text) {
    const std::string group(text);
    if (group.empty()) {
        return {};
    }
    in_addr v4{};
    in6_addr v6{};
    // After conversion to host order the top four bits decide: 224 is 0xe0 and 239 is 0xef, both
    // giving 0xe, while 240 is 0xf0 and is refused.
    if (inet_pton(AF_INET, group.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 28) == 0xe) {
        return {};
    }
    // The IPv6 bytes are in network order already, so the first byte can be tested directly.
    if (inet_pton(AF_INET6, group.c_str(), &v6) == 1 && v6.s6_addr[0] == 0xff) {
        return {};
    }
    return "'" + group + "' is no multicast group (224.0.0.0 to 239.255.255.255, or ff00::/8)";
}

}  // namespace varkona
