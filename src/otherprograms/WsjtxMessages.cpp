/*
 * Converts between the WsjtxMessage variant and UDP datagrams. Encoding writes the header and then
 * visits the variant with FieldWriter; decoding checks the header, picks the struct from the type
 * number in ReadMessage and fills it through the matching ReadBody. The layout carries no field
 * names, so each FieldWriter overload and its ReadBody must list the same fields in the same
 * order. The functions at the end turn Unix milliseconds into the Qt time types that the messages
 * hold.
 */
#include "otherprograms/WsjtxMessages.h"

#include <type_traits>

namespace varkona {

namespace {

// The Julian day of 1970-01-01, the same number that JulianDay(1970, 1, 1) returns.
constexpr std::int64_t kUnixEpochJulianDay = 2440588;
constexpr std::int64_t kMillisPerDay = 86400000;

// Writes one message's fields after the header.
struct FieldWriter {
    // A reference, so the fields land in the caller's writer right behind the header already
    // there, even though the visitor itself is a temporary.
    QtStreamWriter& w;

    void operator()(const WsjtxHeartbeat& m) {
        w.U32(m.maxSchema);
        w.Utf8(m.version);
        w.Utf8(m.revision);
    }
    void operator()(const WsjtxStatus& m) {
        // New fields belong at the end: a receiver finds each one only by its position, and
        // ReadBody treats the tail as optional.
        w.U64(m.dialHz);
        w.Utf8(m.mode);
        w.Utf8(m.dxCall);
        w.Utf8(m.report);
        w.Utf8(m.txMode);
        w.Bool(m.txEnabled);
        w.Bool(m.transmitting);
        w.Bool(m.decoding);
        w.U32(m.rxDf);
        w.U32(m.txDf);
        w.Utf8(m.deCall);
        w.Utf8(m.deGrid);
        w.Utf8(m.dxGrid);
        w.Bool(m.txWatchdog);
        w.Utf8(m.subMode);
        w.Bool(m.fastMode);
        w.U8(m.specialOperation);
        w.U32(m.frequencyTolerance);
        w.U32(m.trPeriod);
        w.Utf8(m.configurationName);
    }
    void operator()(const WsjtxDecode& m) {
        w.Bool(m.isNew);
        w.Time(m.time);
        w.I32(m.snr);
        w.Double(m.deltaTime);
        w.U32(m.deltaFrequency);
        w.Utf8(m.mode);
        w.Utf8(m.message);
        w.Bool(m.lowConfidence);
        w.Bool(m.offAir);
    }
    void operator()(const WsjtxClear& m) {
        // An unset window writes no byte at all, which differs from window 0; the reader turns the
        // missing byte back into an empty optional.
        if (m.window) {
            w.U8(*m.window);
        }
    }
    void operator()(const WsjtxReply& m) {
        w.Time(m.time);
        w.I32(m.snr);
        w.Double(m.deltaTime);
        w.U32(m.deltaFrequency);
        w.Utf8(m.mode);
        w.Utf8(m.message);
        w.Bool(m.lowConfidence);
        w.U8(m.modifiers);
    }
    void operator()(const WsjtxQsoLogged& m) {
        // The end time leads and the start time comes only after the name. Both are QtDateTime, so
        // swapping them would compile and still decode, with the times exchanged.
        w.DateTime(m.timeOff);
        w.Utf8(m.dxCall);
        w.Utf8(m.dxGrid);
        w.U64(m.txFrequencyHz);
        w.Utf8(m.mode);
        w.Utf8(m.reportSent);
        w.Utf8(m.reportReceived);
        w.Utf8(m.txPower);
        w.Utf8(m.comments);
        w.Utf8(m.name);
        w.DateTime(m.timeOn);
        w.Utf8(m.operatorCall);
        w.Utf8(m.myCall);
        w.Utf8(m.myGrid);
        w.Utf8(m.exchangeSent);
        w.Utf8(m.exchangeReceived);
    }
    void operator()(const WsjtxClose&) {}
    void operator()(const WsjtxReplay&) {}
    void operator()(const WsjtxHaltTx& m) { w.Bool(m.autoTxOnly); }
    void operator()(const WsjtxFreeText& m) {
        w.Utf8(m.text);
        w.Bool(m.send);
    }
    void operator()(const WsjtxLocation& m) { w.Utf8(m.location); }
    void operator()(const WsjtxLoggedAdif& m) { w.Utf8(m.adif); }
    void operator()(const WsjtxHighlightCallsign& m) {
        w.Utf8(m.callsign);
        w.Color(m.background);
        w.Color(m.foreground);
        w.Bool(m.highlightLast);
    }
    // Only the header goes out. A decoded message of this kind kept just its type and id, so
    // encoding it again does not bring back its fields.
    void operator()(const WsjtxOther&) {}
};

// Reads the fields after the header: false when a required field is cut
// short. Fields a later schema added may be missing and keep their defaults.
template <typename T>
bool ReadBody(QtStreamReader& r, T& m);

template <>
bool ReadBody(QtStreamReader& r, WsjtxHeartbeat& m) {
    // Schema 2 senders end after the id: the maximum schema is then 2.
    if (r.AtEnd()) {
        // The struct's default is kWsjtxSchema, so the lower number has to be set explicitly here.
        m.maxSchema = 2;
        return true;
    }
    if (!r.U32(m.maxSchema)) {
        return false;
    }
    // Version and revision are optional, so the result of the chain is dropped; if version cannot
    // be read, revision is not tried.
    if (!r.AtEnd()) {
        r.Utf8(m.version) && r.Utf8(m.revision);
    }
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxStatus& m) {
    // && evaluates from left to right, so the order of the operands is the order of the bytes.
    if (!(r.U64(m.dialHz) && r.Utf8(m.mode) && r.Utf8(m.dxCall) && r.Utf8(m.report) &&
          r.Utf8(m.txMode) && r.Bool(m.txEnabled) && r.Bool(m.transmitting) &&
          r.Bool(m.decoding))) {
        return false;
    }
    // Later additions, in order; a short status keeps the defaults of what it lacks.
    r.U32(m.rxDf) && r.U32(m.txDf) && r.Utf8(m.deCall) && r.Utf8(m.deGrid) && r.Utf8(m.dxGrid) &&
        r.Bool(m.txWatchdog) && r.Utf8(m.subMode) && r.Bool(m.fastMode) &&
        r.U8(m.specialOperation) && r.U32(m.frequencyTolerance) && r.U32(m.trPeriod) &&
        r.Utf8(m.configurationName);
    // True even if the optional chain stopped early. A status that ends after txDf, for instance,
    // leaves deCall empty and trPeriod at kWsjtxNotApplicable.
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxDecode& m) {
    if (!(r.Bool(m.isNew) && r.Time(m.time) && r.I32(m.snr) && r.Double(m.deltaTime) &&
          r.U32(m.deltaFrequency) && r.Utf8(m.mode) && r.Utf8(m.message))) {
        return false;
    }
    r.Bool(m.lowConfidence) && r.Bool(m.offAir);
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxClear& m) {
    std::uint8_t window = 0;
    // A missing byte is not an error: the window just stays empty.
    if (r.U8(window)) {
        m.window = window;
    }
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxReply& m) {
    if (!(r.Time(m.time) && r.I32(m.snr) && r.Double(m.deltaTime) && r.U32(m.deltaFrequency) &&
          r.Utf8(m.mode) && r.Utf8(m.message))) {
        return false;
    }
    r.Bool(m.lowConfidence) && r.U8(m.modifiers);
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxQsoLogged& m) {
    // A timeOff with a spec above 2 fails here and rejects the whole message, because every later
    // field would be out of place.
    if (!(r.DateTime(m.timeOff) && r.Utf8(m.dxCall) && r.Utf8(m.dxGrid) && r.U64(m.txFrequencyHz) &&
          r.Utf8(m.mode) && r.Utf8(m.reportSent) && r.Utf8(m.reportReceived) && r.Utf8(m.txPower) &&
          r.Utf8(m.comments) && r.Utf8(m.name))) {
        return false;
    }
    // If timeOn cannot be read, the reader stays failed, so the fields after it keep their
    // defaults while the message is still accepted.
    r.DateTime(m.timeOn) && r.Utf8(m.operatorCall) && r.Utf8(m.myCall) && r.Utf8(m.myGrid) &&
        r.Utf8(m.exchangeSent) && r.Utf8(m.exchangeReceived);
    return true;
}

template <>
bool ReadBody(QtStreamReader&, WsjtxClose&) {
    return true;
}

template <>
bool ReadBody(QtStreamReader&, WsjtxReplay&) {
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxHaltTx& m) {
    // If the flag is missing, it stays false and the message still counts as complete.
    r.Bool(m.autoTxOnly);
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxFreeText& m) {
    if (!r.Utf8(m.text)) {
        return false;
    }
    r.Bool(m.send);
    return true;
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxLocation& m) {
    return r.Utf8(m.location);
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxLoggedAdif& m) {
    return r.Utf8(m.adif);
}

template <>
bool ReadBody(QtStreamReader& r, WsjtxHighlightCallsign& m) {
    // An invalid colour still takes its full 11 bytes, one for the spec and five 16-bit values, so
    // both colours must be present even when the highlight is to be cleared.
    if (!(r.Utf8(m.callsign) && r.Color(m.background) && r.Color(m.foreground))) {
        return false;
    }
    r.Bool(m.highlightLast);
    return true;
}

template <typename T>
std::optional<WsjtxMessage> Read(QtStreamReader& r, std::string id) {
    // Default construction matters: optional fields that the datagram lacks keep the initial
    // values given in the struct.
    T m;
    m.id = std::move(id);
    if (!ReadBody(r, m)) {
        return std::nullopt;
    }
    return WsjtxMessage{std::move(m)};
}

std::optional<WsjtxMessage> ReadMessage(QtStreamReader& r, std::uint32_t type, std::string id) {
    // The enum has a fixed 32-bit underlying type, so casting any number from the wire is well
    // defined, and numbers without an enumerator reach the default branch.
    switch (static_cast<WsjtxType>(type)) {
        case WsjtxType::Heartbeat:
            return Read<WsjtxHeartbeat>(r, std::move(id));
        case WsjtxType::Status:
            return Read<WsjtxStatus>(r, std::move(id));
        case WsjtxType::Decode:
            return Read<WsjtxDecode>(r, std::move(id));
        case WsjtxType::Clear:
            return Read<WsjtxClear>(r, std::move(id));
        case WsjtxType::Reply:
            return Read<WsjtxReply>(r, std::move(id));
        case WsjtxType::QsoLogged:
            return Read<WsjtxQsoLogged>(r, std::move(id));
        case WsjtxType::Close:
            return Read<WsjtxClose>(r, std::move(id));
        case WsjtxType::Replay:
            return Read<WsjtxReplay>(r, std::move(id));
        case WsjtxType::HaltTx:
            return Read<WsjtxHaltTx>(r, std::move(id));
        case WsjtxType::FreeText:
            return Read<WsjtxFreeText>(r, std::move(id));
        case WsjtxType::Location:
            return Read<WsjtxLocation>(r, std::move(id));
        case WsjtxType::LoggedAdif:
            return Read<WsjtxLoggedAdif>(r, std::move(id));
        case WsjtxType::HighlightCallsign:
            return Read<WsjtxHighlightCallsign>(r, std::move(id));
        // Takes types 10, 14 and 15, which have enumerators but no struct, as well as unknown
        // numbers. The body is not looked at, so this branch cannot fail.
        default:
            return WsjtxMessage{WsjtxOther{type, std::move(id)}};
    }
}

}  // namespace

// The chain is resolved at compile time for each alternative. The last branch needs a member named
// type, so a new struct without one will not compile until it gets its own branch.
WsjtxType WsjtxTypeOf(const WsjtxMessage& message) {
    return std::visit(
        [](const auto& m) -> WsjtxType {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, WsjtxHeartbeat>) {
                return WsjtxType::Heartbeat;
            } else if constexpr (std::is_same_v<T, WsjtxStatus>) {
                return WsjtxType::Status;
            } else if constexpr (std::is_same_v<T, WsjtxDecode>) {
                return WsjtxType::Decode;
            } else if constexpr (std::is_same_v<T, WsjtxClear>) {
                return WsjtxType::Clear;
            } else if constexpr (std::is_same_v<T, WsjtxReply>) {
                return WsjtxType::Reply;
            } else if constexpr (std::is_same_v<T, WsjtxQsoLogged>) {
                return WsjtxType::QsoLogged;
            } else if constexpr (std::is_same_v<T, WsjtxClose>) {
                return WsjtxType::Close;
            } else if constexpr (std::is_same_v<T, WsjtxReplay>) {
                return WsjtxType::Replay;
            } else if constexpr (std::is_same_v<T, WsjtxHaltTx>) {
                return WsjtxType::HaltTx;
            } else if constexpr (std::is_same_v<T, WsjtxFreeText>) {
                return WsjtxType::FreeText;
            } else if constexpr (std::is_same_v<T, WsjtxLocation>) {
                return WsjtxType::Location;
            } else if constexpr (std::is_same_v<T, WsjtxLoggedAdif>) {
                return WsjtxType::LoggedAdif;
            } else if constexpr (std::is_same_v<T, WsjtxHighlightCallsign>) {
                return WsjtxType::HighlightCallsign;
            } else {
                // May yield a value without an enumerator; EncodeWsjtx casts it back to the same
                // number, so an unknown type survives a round trip.
                return static_cast<WsjtxType>(m.type);
            }
        },
        message);
}

const std::string& WsjtxIdOf(const WsjtxMessage& message) {
    // The explicit return type is needed: without it the lambda would return a copy, and the
    // reference would dangle. The result points into the message and lives only as long as it
    // does.
    return std::visit([](const auto& m) -> const std::string& { return m.id; }, message);
}

std::vector<std::uint8_t> EncodeWsjtx(const WsjtxMessage& message, std::uint32_t schema) {
    QtStreamWriter w;
    w.U32(kWsjtxMagic);
    // The schema only fills this header field and does not change the layout below. It is not
    // checked here, but DecodeWsjtx refuses anything outside 1 to kWsjtxSchema.
    w.U32(schema);
    w.U32(static_cast<std::uint32_t>(WsjtxTypeOf(message)));
    w.Utf8(WsjtxIdOf(message));
    std::visit(FieldWriter{w}, message);
    return w.Take();
}

std::optional<WsjtxDecoded> DecodeWsjtx(std::span<const std::uint8_t> datagram,
                                        std::string* error) {
    const auto fail = [error](const char* why) -> std::optional<WsjtxDecoded> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    QtStreamReader r(datagram);
    std::uint32_t magic = 0, schema = 0, type = 0;
    std::string id;
    // A datagram shorter than four bytes, even an empty one, is reported as a wrong magic number
    // too.
    if (!r.U32(magic) || magic != kWsjtxMagic) {
        return fail("not a WSJT-X message (wrong magic number)");
    }
    if (!r.U32(schema) || schema < 1 || schema > kWsjtxSchema) {
        return fail("unsupported schema number");
    }
    if (!r.U32(type) || !r.Utf8(id)) {
        return fail("message header cut short");
    }
    auto message = ReadMessage(r, type, std::move(id));
    // Also reached when a logged contact's timeOff has a spec the reader does not take, not only
    // when bytes are lacking.
    if (!message) {
        return fail("message cut short");
    }
    return WsjtxDecoded{std::move(*message), schema};
}

QtTime QtTimeOfDay(std::int64_t unixMillis) {
    std::int64_t ms = unixMillis % kMillisPerDay;
    // The remainder takes the sign of the dividend, so times before 1970 need a day added: -1
    // becomes 86399999. The result stays within 0 to 86399999 and so never equals the null time.
    if (ms < 0) {
        ms += kMillisPerDay;
    }
    return QtTime{static_cast<std::uint32_t>(ms)};
}

QtDateTime QtDateTimeUtc(std::int64_t unixMillis) {
    std::int64_t days = unixMillis / kMillisPerDay;
    // Division rounds toward zero, so a negative time with a remainder belongs to the day before.
    // -1 gives days 0, then -1, hence Julian day 2440587 at 86399999 ms; exactly -86400000 has no
    // remainder and stays at -1.
    if (unixMillis % kMillisPerDay < 0) {
        --days;
    }
    QtDateTime t;
    t.julianDay = kUnixEpochJulianDay + days;
    t.msecs = QtTimeOfDay(unixMillis).msecs;
    t.spec = 1;
    return t;
}

}  // namespace varkona
