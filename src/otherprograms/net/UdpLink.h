#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "otherprograms/OtherProgramsSession.h"

namespace varkona {

// The UDP sockets under an OtherProgramsSession: one for the WSJT-X messages
// (sent to the target and, when set, to the multicast group; servers answer
// to it), one for the loggers' hand-offs. Addresses are resolved once, when
// the link is made; nothing here blocks afterwards (sends are non-blocking and
// a full socket buffer drops the datagram, as UDP would).
class UdpLink final : public DatagramOutput {
public:
    explicit UdpLink(const OtherProgramsSettings& settings);
    ~UdpLink() override;
    UdpLink(const UdpLink&) = delete;
    UdpLink& operator=(const UdpLink&) = delete;

    // Why a destination could not be set up (one line each; empty when all is well).
    const std::string& Problem() const { return problem_; }

    bool Send(UdpChannel channel, std::span<const std::uint8_t> datagram) override;

    // The socket the WSJT-X servers answer to (-1 when there is none): poll
    // it for reading and call Poll.
    int Fd() const { return wsjtxFd_; }
    // Hands every waiting datagram to `session`; returns how many.
    int Poll(OtherProgramsSession& session, std::int64_t nowMillis);

private:
    struct Destination {
        std::vector<std::uint8_t> address;  // a sockaddr_in or sockaddr_in6
        int fd = -1;
    };
    bool Resolve(const UdpTarget& target, Destination& to);
    int OpenSocket(int family);

    std::vector<Destination> wsjtx_;  // the target and the multicast group
    Destination contactInfo_;
    Destination adif_;
    int wsjtxFd_ = -1;
    std::vector<int> fds_;
    std::string problem_;
};

}  // namespace varkona
