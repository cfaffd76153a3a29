/*
 * Sends datagrams to the configured UDP targets and hands what comes back on the WSJT-X sockets to
 * the session. The constructor resolves each enabled target into an address and a socket of its
 * own, Send picks destinations by channel, and Poll drains the sockets in wsjtx_. Every opened
 * socket is recorded in fds_, which the destructor closes, so a Destination only borrows its
 * descriptor. A target that fails adds a line to problem_ and does not stop the others.
 */
#include "otherprograms/net/UdpLink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace varkona {

UdpLink::UdpLink(const OtherProgramsSettings& settings) {
    if (settings.wsjtxEnabled) {
        Destination to;
        if (Resolve(settings.wsjtx, to)) {
            wsjtxFd_ = to.fd;
            wsjtx_.push_back(to);
        }
        if (!settings.multicastGroup.empty()) {
            Destination group;
            // The group shares the WSJT-X port and is tried even if the plain target failed, so
            // either one alone can carry the channel.
            if (Resolve(UdpTarget{settings.multicastGroup, settings.wsjtx.port}, group)) {
                // Multicast stays on this machine's network and reaches
                // listeners on this machine too.
                const int ttl = 1, loop = 1;
                const auto* sa = reinterpret_cast<const sockaddr*>(group.address.data());
                // IPv4 and IPv6 set these options at different protocol levels, so the family of
                // the resolved address decides.
                if (sa->sa_family == AF_INET) {
                    setsockopt(group.fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
                    setsockopt(group.fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
                } else {
                    setsockopt(group.fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &ttl, sizeof ttl);
                    setsockopt(group.fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loop, sizeof loop);
                }
                wsjtx_.push_back(group);
            }
        }
    }
    if (settings.n1mmEnabled) {
        Resolve(settings.n1mm, contactInfo_);
    }
    if (settings.adifEnabled) {
        Resolve(settings.adif, adif_);
    }
}

UdpLink::~UdpLink() {
    for (const int fd : fds_) {
        close(fd);
    }
}

int UdpLink::OpenSocket(int family) {
    // Non-blocking, so a full send buffer makes sendto fail at once instead of stalling the
    // caller; close-on-exec keeps the socket out of programs started later.
    const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        fds_.push_back(fd);
    }
    return fd;
}

bool UdpLink::Resolve(const UdpTarget& target, Destination& to) {
    addrinfo hints{};
    // Accepts IPv4 or IPv6; only the first address found is used. A host name may need a lookup,
    // which can block the constructor.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    const int rc = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0 || found == nullptr) {
        problem_ += (problem_.empty() ? "" : "\n") + target.ToString() + ": " + gai_strerror(rc);
        return false;
    }
    // The bytes are copied because freeaddrinfo releases the list they come from.
    to.address.assign(reinterpret_cast<const std::uint8_t*>(found->ai_addr),
                      reinterpret_cast<const std::uint8_t*>(found->ai_addr) + found->ai_addrlen);
    to.fd = OpenSocket(found->ai_family);
    freeaddrinfo(found);
    if (to.fd < 0) {
        problem_ +=
            (problem_.empty() ? "" : "\n") + target.ToString() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool UdpLink::Send(UdpChannel channel, std::span<const std::uint8_t> datagram) {
    const auto sendTo = [&](const Destination& to) {
        if (to.fd < 0) {
            return false;
        }
        const ssize_t n = sendto(to.fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(to.address.data()),
                                 static_cast<socklen_t>(to.address.size()));
        return n == static_cast<ssize_t>(datagram.size());
    };
    switch (channel) {
        case UdpChannel::Wsjtx: {
            // With no destination the result is false, since nothing was sent.
            bool ok = !wsjtx_.empty();
            for (const Destination& to : wsjtx_) {
                // sendTo stands first so that an earlier failure does not skip the remaining
                // destinations; one failure still makes the result false.
                ok = sendTo(to) && ok;
            }
            return ok;
        }
        case UdpChannel::ContactInfo:
            return sendTo(contactInfo_);
        case UdpChannel::Adif:
            return sendTo(adif_);
    }
    return false;
}

int UdpLink::Poll(OtherProgramsSession& session, std::int64_t nowMillis) {
    int count = 0;
    // Every socket: the servers answer on the target's and the group's.
    for (const Destination& from : wsjtx_) {
        // Larger than any ordinary UDP payload, so datagrams are not cut off.
        std::array<std::uint8_t, 65536> buffer;
        // The cap keeps a busy sender from holding the caller here; what is left waits for the
        // next Poll.
        for (int i = 0; i < 256; ++i) {
            sockaddr_storage sender{};
            socklen_t senderSize = sizeof sender;
            const ssize_t n = recvfrom(from.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&sender), &senderSize);
            // An empty queue and a real error both end this socket's turn. Zero is a valid empty
            // datagram and is passed on.
            if (n < 0) {
                break;
            }
            char text[INET6_ADDRSTRLEN] = "";
            if (sender.ss_family == AF_INET) {
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&sender)->sin_addr, text,
                          sizeof text);
            } else if (sender.ss_family == AF_INET6) {
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&sender)->sin6_addr,
                          text, sizeof text);
            }
            // The span points into the buffer, which the next recvfrom overwrites, so it holds
            // good only during this call.
            session.Receive(UdpChannel::Wsjtx, {buffer.data(), static_cast<std::size_t>(n)}, text,
                            nowMillis);
            ++count;
        }
    }
    return count;
}

}  // namespace varkona
