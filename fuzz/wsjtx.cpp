// Incoming WSJT-X UDP datagrams: any bytes a program on the network sends.
// A datagram is read or refused, never crashes; what is read writes back to
// bytes that read the same again; and nothing a datagram says puts text on
// the air while the operator has not allowed it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "otherprograms/OtherProgramsSession.h"
#include "otherprograms/WsjtxMessages.h"

namespace {

using namespace varkona;

class NullOutput final : public DatagramOutput {
public:
    bool Send(UdpChannel, std::span<const std::uint8_t>) override { return true; }
};

class WatchingHost final : public OtherProgramsHost {
public:
    void FreeText(const std::string&, bool) override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto decoded = DecodeWsjtx(bytes)) {
        const auto once = EncodeWsjtx(decoded->message, decoded->schema);
        const auto again = DecodeWsjtx(once);
        if (!again || EncodeWsjtx(again->message, again->schema) != once) {
            std::abort();
        }
    }
    static NullOutput output;
    static WatchingHost host;
    OtherProgramsSettings settings;
    settings.wsjtxEnabled = true;
    OtherProgramsSession session(settings, output, &host);
    session.Start(0);
    session.Receive(UdpChannel::Wsjtx, bytes, "127.0.0.1", 1);
    return 0;
}
