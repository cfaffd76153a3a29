#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "otherprograms/QtDataStream.h"

namespace varkona {

// The WSJT-X UDP messages: a header (magic 0xadbccbda, schema number, message
// type, the sender's id) and the message's fields in Qt's data stream layout,
// big-endian. Schema 2 and 3 lay out every field used here alike; the number
// travels in the header.
inline constexpr std::uint32_t kWsjtxMagic = 0xadbccbdau;
inline constexpr std::uint32_t kWsjtxSchema = 3;
inline constexpr std::uint16_t kWsjtxDefaultPort = 2237;
inline constexpr int kWsjtxHeartbeatSeconds = 15;
// quint32 fields that do not apply.
inline constexpr std::uint32_t kWsjtxNotApplicable = 0xffffffffu;

enum class WsjtxType : std::uint32_t {
    Heartbeat = 0,
    Status = 1,
    Decode = 2,
    Clear = 3,
    Reply = 4,
    QsoLogged = 5,
    Close = 6,
    Replay = 7,
    HaltTx = 8,
    FreeText = 9,
    WsprDecode = 10,
    Location = 11,
    LoggedAdif = 12,
    HighlightCallsign = 13,
    SwitchConfiguration = 14,
    Configure = 15,
};

struct WsjtxHeartbeat {
    std::string id;
    std::uint32_t maxSchema = kWsjtxSchema;
    std::string version;
    std::string revision;
    bool operator==(const WsjtxHeartbeat&) const = default;
};

struct WsjtxStatus {
    std::string id;
    std::uint64_t dialHz = 0;
    std::string mode;
    std::string dxCall;
    std::string report;
    std::string txMode;
    bool txEnabled = false;
    bool transmitting = false;
    bool decoding = false;
    std::uint32_t rxDf = kWsjtxNotApplicable;
    std::uint32_t txDf = kWsjtxNotApplicable;
    std::string deCall;
    std::string deGrid;
    std::string dxGrid;
    bool txWatchdog = false;
    std::string subMode;
    bool fastMode = false;
    std::uint8_t specialOperation = 0;
    std::uint32_t frequencyTolerance = kWsjtxNotApplicable;
    std::uint32_t trPeriod = kWsjtxNotApplicable;
    std::string configurationName;
    bool operator==(const WsjtxStatus&) const = default;
};

struct WsjtxDecode {
    std::string id;
    bool isNew = true;
    QtTime time;
    std::int32_t snr = 0;
    double deltaTime = 0.0;            // seconds
    std::uint32_t deltaFrequency = 0;  // audio Hz
    std::string mode;
    std::string message;
    bool lowConfidence = false;
    bool offAir = false;
    bool operator==(const WsjtxDecode&) const = default;
};

struct WsjtxClear {
    std::string id;
    // Which windows a server asks to clear (0 band activity, 1 receive
    // frequency, 2 both); absent in what a client sends.
    std::optional<std::uint8_t> window;
    bool operator==(const WsjtxClear&) const = default;
};

struct WsjtxReply {
    std::string id;
    QtTime time;
    std::int32_t snr = 0;
    double deltaTime = 0.0;
    std::uint32_t deltaFrequency = 0;
    std::string mode;
    std::string message;
    bool lowConfidence = false;
    std::uint8_t modifiers = 0;
    bool operator==(const WsjtxReply&) const = default;
};

struct WsjtxQsoLogged {
    std::string id;
    QtDateTime timeOff;
    std::string dxCall;
    std::string dxGrid;
    std::uint64_t txFrequencyHz = 0;
    std::string mode;
    std::string reportSent;
    std::string reportReceived;
    std::string txPower;
    std::string comments;
    std::string name;
    QtDateTime timeOn;
    std::string operatorCall;
    std::string myCall;
    std::string myGrid;
    std::string exchangeSent;
    std::string exchangeReceived;
    bool operator==(const WsjtxQsoLogged&) const = default;
};

struct WsjtxClose {
    std::string id;
    bool operator==(const WsjtxClose&) const = default;
};

struct WsjtxReplay {
    std::string id;
    bool operator==(const WsjtxReplay&) const = default;
};

struct WsjtxHaltTx {
    std::string id;
    bool autoTxOnly = false;
    bool operator==(const WsjtxHaltTx&) const = default;
};

struct WsjtxFreeText {
    std::string id;
    std::string text;
    bool send = false;
    bool operator==(const WsjtxFreeText&) const = default;
};

struct WsjtxLocation {
    std::string id;
    std::string location;
    bool operator==(const WsjtxLocation&) const = default;
};

struct WsjtxLoggedAdif {
    std::string id;
    std::string adif;
    bool operator==(const WsjtxLoggedAdif&) const = default;
};

struct WsjtxHighlightCallsign {
    std::string id;
    std::string callsign;
    QtColor background;  // invalid: clear the highlight
    QtColor foreground;
    bool highlightLast = false;
    bool operator==(const WsjtxHighlightCallsign&) const = default;
};

// A message of a type this program does not act on (WSPR decode, switch
// configuration, configure, or a type added later): its type and id.
struct WsjtxOther {
    std::uint32_t type = 0;
    std::string id;
    bool operator==(const WsjtxOther&) const = default;
};

using WsjtxMessage =
    std::variant<WsjtxHeartbeat, WsjtxStatus, WsjtxDecode, WsjtxClear, WsjtxReply, WsjtxQsoLogged,
                 WsjtxClose, WsjtxReplay, WsjtxHaltTx, WsjtxFreeText, WsjtxLocation,
                 WsjtxLoggedAdif, WsjtxHighlightCallsign, WsjtxOther>;

// The message's type code.
WsjtxType WsjtxTypeOf(const WsjtxMessage& message);
// The sender id every message carries.
const std::string& WsjtxIdOf(const WsjtxMessage& message);

// One datagram holding `message` under `schema` (2 or 3).
std::vector<std::uint8_t> EncodeWsjtx(const WsjtxMessage& message,
                                      std::uint32_t schema = kWsjtxSchema);

// A datagram read back. Fails (nothing, *error says why) on a wrong magic, a
// schema outside 1..3, or a message that ends before its required fields.
// Fields a later schema added at the end may be missing and take their
// defaults; bytes beyond the last known field are ignored, as Qt does.
struct WsjtxDecoded {
    WsjtxMessage message;
    std::uint32_t schema = kWsjtxSchema;
};
std::optional<WsjtxDecoded> DecodeWsjtx(std::span<const std::uint8_t> datagram,
                                        std::string* error = nullptr);

// The time of day of a Unix time (UTC), as a QtTime.
QtTime QtTimeOfDay(std::int64_t unixMillis);
// A Unix time (UTC, milliseconds) as a QtDateTime in UTC.
QtDateTime QtDateTimeUtc(std::int64_t unixMillis);

}  // namespace varkona
