#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "otherprograms/LoggerHandoff.h"
#include "otherprograms/OtherProgramsSettings.h"
#include "otherprograms/WsjtxMessages.h"

namespace varkona {

// The destinations the session sends to.
enum class UdpChannel { Wsjtx, ContactInfo, Adif };
inline constexpr int kUdpChannelCount = 3;

// Where the session's datagrams go: the socket layer, or a test's list.
class DatagramOutput {
public:
    virtual ~DatagramOutput() = default;
    // Sends one datagram; false when it could not be handed to the network
    // (nobody listening is no failure: UDP does not know).
    virtual bool Send(UdpChannel channel, std::span<const std::uint8_t> datagram) = 0;
};

// What other programs may ask of this station. Each does nothing unless the
// owner provides it.
class OtherProgramsHost {
public:
    virtual ~OtherProgramsHost() = default;
    // Reply: tune channel A to `audioHz` and put `call` into the log bar.
    virtual void ReplyTo(double /*audioHz*/, const std::string& /*call*/) {}
    // HaltTx: end the transmission now.
    virtual void HaltTransmit() {}
    // HighlightCallsign: colour `call` in the band activity panel (invalid
    // colours clear it).
    virtual void HighlightCall(const std::string& /*call*/, const QtColor& /*background*/,
                               const QtColor& /*foreground*/) {}
    // Location: the station's locator for this session.
    virtual void SetLocator(const std::string& /*locator*/) {}
    // FreeText: only called when the operator allowed other programs to
    // transmit; `send` asks for the text to go on the air.
    virtual void FreeText(const std::string& /*text*/, bool /*send*/) {}
};

// The state a Status message reports.
struct StationStatus {
    std::uint64_t dialHz = 0;
    std::string mode;    // ADIF name ("PSK31", "QPSK31", "PSK63")
    std::string dxCall;  // the log bar's call
    std::string report;  // RST sent
    bool transmitting = false;
    bool decoding = true;
    std::uint32_t rxDf = 0;  // channel A's audio frequency, Hz
    std::uint32_t txDf = 0;  // the transmitting channel's audio frequency, Hz
    std::string deCall;
    std::string deGrid;
    bool operator==(const StationStatus&) const = default;
};

// One decoded message for the WSJT-X Decode message.
struct DecodeReport {
    std::string message;  // "CQ K1ABC", "W1AW K1ABC"
    double audioHz = 0.0;
    double snrDb = 0.0;
    std::string mode;             // ADIF name
    std::int64_t unixMillis = 0;  // when it was decoded
    bool offAir = false;          // from a recording
};

// What has been seen on one channel, for the settings dialog.
struct ChannelActivity {
    std::uint64_t sent = 0;
    std::uint64_t sendFailures = 0;
    std::uint64_t received = 0;
    std::optional<std::int64_t> lastReceivedMillis;
    std::string peerId;  // the id the peer gave
};

// One line for the settings dialog on what came from a destination: "off",
// "nothing received yet (12 sent)", "last heard 5 s ago from server 2.6.1
// (34 received, 12 sent)"; send failures are named.
std::string DescribeActivity(const ChannelActivity& activity, bool enabled, std::int64_t nowMillis);

// What other programs see of this station and may ask of it: the WSJT-X UDP
// messages (heartbeat, status, decodes, clear, logged contacts, close; and
// replies and commands from the configured address) and the loggers' contact
// hand-offs. No sockets and no clock of its own: the owner passes the time
// and hands incoming datagrams in.
class OtherProgramsSession {
public:
    OtherProgramsSession(OtherProgramsSettings settings, DatagramOutput& output,
                         OtherProgramsHost* host = nullptr, std::string version = "1.7");

    const OtherProgramsSettings& Settings() const { return settings_; }
    void SetHost(OtherProgramsHost* host) { host_ = host; }

    // First heartbeat and status; then Tick sends a heartbeat every 15 s.
    void Start(std::int64_t nowMillis);
    void Tick(std::int64_t nowMillis);
    // Sends a status when `status` differs from the last one sent.
    void SetStatus(const StationStatus& status);
    const StationStatus& Status() const { return status_; }
    // A decode for the WSJT-X listeners.
    void Decoded(const DecodeReport& report);
    // The decodes so far no longer stand (another band).
    void ClearDecodes();
    // A contact was saved: QSOLogged and LoggedADIF, the contact broadcast and
    // the ADIF record, each where enabled.
    void QsoSaved(const QsoRecord& record, const StationIdentity& station);
    // Close (once; the destructor does not send it).
    void Stop();

    // One incoming datagram on `channel` from `sender` (numeric address).
    void Receive(UdpChannel channel, std::span<const std::uint8_t> datagram,
                 std::string_view sender, std::int64_t nowMillis);

    // Counters.
    std::uint64_t Malformed() const { return malformed_; }
    std::uint64_t Ignored() const { return ignored_; }  // from another address
    std::uint64_t Refused() const { return refused_; }  // asked what is not allowed
    const ChannelActivity& Activity(UdpChannel channel) const {
        return activity_[static_cast<int>(channel)];
    }
    // The schema in use (lowered when a server says it takes no higher).
    std::uint32_t Schema() const { return schema_; }
    // The last thing worth telling the operator ("FreeText refused: ..."),
    // empty when nothing went wrong.
    const std::string& LastProblem() const { return lastProblem_; }

private:
    void SendWsjtx(const WsjtxMessage& message);
    void Send(UdpChannel channel, std::span<const std::uint8_t> bytes);
    void SendStatus();
    void Handle(const WsjtxMessage& message);

    OtherProgramsSettings settings_;
    DatagramOutput& output_;
    OtherProgramsHost* host_;
    std::string version_;
    std::uint32_t schema_ = kWsjtxSchema;
    StationStatus status_;
    bool started_ = false;
    bool stopped_ = false;
    std::int64_t nextHeartbeatMillis_ = 0;
    std::uint64_t malformed_ = 0;
    std::uint64_t ignored_ = 0;
    std::uint64_t refused_ = 0;
    ChannelActivity activity_[kUdpChannelCount];
    std::string lastProblem_;
};

}  // namespace varkona
