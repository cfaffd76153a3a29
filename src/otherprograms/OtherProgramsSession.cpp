/*
 * Speaks the WSJT-X UDP protocol for this station and passes saved contacts to loggers, keeping
 * counters and state but no socket or clock. Outgoing WSJT-X messages pass through one gate that
 * checks the setting and whether the session has stopped, are encoded with the current schema, and
 * reach the output with the result counted per channel. Incoming datagrams are filtered by sender,
 * decoded, matched against the station's id, and only then turned into calls on the host or
 * changes of state. A session runs once: start, ticks and events, stop; after stopping it sends no
 * more WSJT-X messages.
 */
#include "otherprograms/OtherProgramsSession.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "logbook/LogDate.h"
#include "otherprograms/FtStyleMessage.h"

namespace varkona {

namespace {

constexpr std::int64_t kHeartbeatMillis = kWsjtxHeartbeatSeconds * 1000LL;

// Log times count days from 1899-12-30; the Unix epoch is day 25569.
constexpr std::int64_t kUnixEpochLogSeconds = 25569LL * 86400;

// Moves a log time to the Unix epoch and scales it to milliseconds: day 25570.5 is 1.5 days after
// the epoch, so 129600000.
std::int64_t RecordMillis(double days) {
    return (logdate::ToSeconds(days) - kUnixEpochLogSeconds) * 1000;
}

// A 4- or 6-character Maidenhead locator ("FN42", "JO62qm").
bool IsLocator(const std::string& text) {
    if (text.size() != 4 && text.size() != 6) {
        return false;
    }
    const auto up = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    const auto in = [](char c, char lo, char hi) { return c >= lo && c <= hi; };
    // The first pair runs only from A to R and the last pair from A to X, in either case, so
    // "JO62qm" passes and "SA00" does not. The length check above must come first, since this
    // indexes the text directly.
    if (!in(up(text[0]), 'A', 'R') || !in(up(text[1]), 'A', 'R') || !in(text[2], '0', '9') ||
        !in(text[3], '0', '9')) {
        return false;
    }
    return text.size() == 4 || (in(up(text[4]), 'A', 'X') && in(up(text[5]), 'A', 'X'));
}

}  // namespace

std::string DescribeActivity(const ChannelActivity& a, bool enabled, std::int64_t nowMillis) {
    if (!enabled) {
        return "off";
    }
    std::string line;
    if (!a.lastReceivedMillis) {
        line = "nothing received yet";
    } else {
        // A time earlier than the last datagram, as after a clock set back, counts as 0 rather
        // than a negative age. The division drops the fraction: 5999 ms shows as 5 s.
        const std::int64_t ago =
            std::max<std::int64_t>(0, nowMillis - *a.lastReceivedMillis) / 1000;
        line = "last heard " + std::to_string(ago) + " s ago";
        if (!a.peerId.empty()) {
            line += " from " + a.peerId;
        }
    }
    line += " (" + std::to_string(a.received) + " received, " + std::to_string(a.sent) + " sent";
    if (a.sendFailures > 0) {
        line += ", " + std::to_string(a.sendFailures) + " not sent";
    }
    return line + ")";
}

// The output is held by reference and the host by plain pointer, so both must outlive the
// session's use of them. The host may be null; each command checks for that.
OtherProgramsSession::OtherProgramsSession(OtherProgramsSettings settings, DatagramOutput& output,
                                           OtherProgramsHost* host, std::string version)
    : settings_(std::move(settings)), output_(output), host_(host), version_(std::move(version)) {}

// The channel's enum value is the index into `activity_`, so a new channel needs kUdpChannelCount
// raised too. A failed datagram is counted and not tried again.
void OtherProgramsSession::Send(UdpChannel channel, std::span<const std::uint8_t> bytes) {
    ChannelActivity& a = activity_[static_cast<int>(channel)];
    if (output_.Send(channel, bytes)) {
        ++a.sent;
    } else {
        ++a.sendFailures;
    }
}

// The single way out for WSJT-X messages, including answers to a server, so the switch and the
// stop need checking only here. Encoding happens at this point, so a lowered schema applies from
// the next message on.
void OtherProgramsSession::SendWsjtx(const WsjtxMessage& message) {
    if (!settings_.wsjtxEnabled || stopped_) {
        return;
    }
    const auto bytes = EncodeWsjtx(message, schema_);
    Send(UdpChannel::Wsjtx, bytes);
}

void OtherProgramsSession::Start(std::int64_t nowMillis) {
    if (started_) {
        return;
    }
    // Never reset, not even by Stop, so a stopped session cannot be started again.
    started_ = true;
    SendWsjtx(WsjtxHeartbeat{settings_.id, kWsjtxSchema, version_, ""});
    nextHeartbeatMillis_ = nowMillis + kHeartbeatMillis;
    SendStatus();
}

// The first tick starts the session if the owner has not done so.
void OtherProgramsSession::Tick(std::int64_t nowMillis) {
    if (!started_) {
        Start(nowMillis);
        return;
    }
    if (nowMillis >= nextHeartbeatMillis_) {
        SendWsjtx(WsjtxHeartbeat{settings_.id, kWsjtxSchema, version_, ""});
        // Counted from now rather than from the missed due time, so a long pause yields one
        // heartbeat and not a burst: due at 15000 but ticked at 50000, the next is due at 65000.
        nextHeartbeatMillis_ = nowMillis + kHeartbeatMillis;
    }
}

// Sends the stored status whole. The transmit mode repeats the mode, and the enabled flag follows
// the transmitting flag, as StationStatus holds just one of each.
void OtherProgramsSession::SendStatus() {
    WsjtxStatus s;
    s.id = settings_.id;
    s.dialHz = status_.dialHz;
    s.mode = status_.mode;
    s.dxCall = status_.dxCall;
    s.report = status_.report;
    s.txMode = status_.mode;
    s.txEnabled = status_.transmitting;
    s.transmitting = status_.transmitting;
    s.decoding = status_.decoding;
    s.rxDf = status_.rxDf;
    s.txDf = status_.txDf;
    s.deCall = status_.deCall;
    s.deGrid = status_.deGrid;
    SendWsjtx(s);
}

void OtherProgramsSession::SetStatus(const StationStatus& status) {
    // Before the start, a status is only stored; Start then sends the latest one.
    if (status == status_ && started_) {
        return;
    }
    status_ = status;
    if (started_) {
        SendStatus();
    }
}

void OtherProgramsSession::Decoded(const DecodeReport& report) {
    WsjtxDecode d;
    d.id = settings_.id;
    d.isNew = true;
    d.time = QtTimeOfDay(report.unixMillis);
    // Clamping comes before rounding so the result fits its field. Halves round away from zero:
    // -12.5 dB becomes -13. The audio frequency below is held at 0 or more because its field is
    // unsigned.
    d.snr = static_cast<std::int32_t>(std::lround(std::clamp(report.snrDb, -99.0, 99.0)));
    d.deltaTime = 0.0;
    d.deltaFrequency =
        static_cast<std::uint32_t>(std::lround(std::clamp(report.audioHz, 0.0, 1e6)));
    d.mode = report.mode;
    d.message = report.message;
    d.offAir = report.offAir;
    SendWsjtx(d);
}

void OtherProgramsSession::ClearDecodes() {
    SendWsjtx(WsjtxClear{settings_.id, std::nullopt});
}

// The three hand-offs are independent, each under its own switch, so a failure on one channel does
// not hold back the others.
void OtherProgramsSession::QsoSaved(const QsoRecord& record, const StationIdentity& station) {
    if (settings_.wsjtxEnabled) {
        WsjtxQsoLogged q;
        q.id = settings_.id;
        q.timeOff = QtDateTimeUtc(RecordMillis(record.end));
        q.timeOn = QtDateTimeUtc(RecordMillis(record.start));
        q.dxCall = record.call;
        // A negative frequency would turn into a huge number in the unsigned field, so it is sent
        // as 0.
        q.txFrequencyHz = record.frequency > 0 ? static_cast<std::uint64_t>(record.frequency) : 0;
        q.mode = ModeForOtherPrograms(record.mode);
        q.reportSent = record.rstSent;
        q.reportReceived = record.rstReceived;
        q.comments = record.notes;
        q.name = record.name;
        q.operatorCall = station.call;
        q.myCall = station.call;
        q.myGrid = station.locator;
        SendWsjtx(q);
        SendWsjtx(WsjtxLoggedAdif{settings_.id, AdifWithHeader(record, station, version_)});
    }
    if (settings_.n1mmEnabled) {
        const std::string xml = ContactInfoXml(record, station, ContactKey(record));
        // The span only borrows the bytes of `xml`, which must live until Send returns.
        Send(UdpChannel::ContactInfo,
             {reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()});
    }
    if (settings_.adifEnabled) {
        const std::string adif = AdifDatagram(record, station);
        Send(UdpChannel::Adif, {reinterpret_cast<const std::uint8_t*>(adif.data()), adif.size()});
    }
}

void OtherProgramsSession::Stop() {
    if (started_ && !stopped_) {
        // Close has to go out before `stopped_` is set, since SendWsjtx drops everything
        // afterwards. A session never started sends no Close but is stopped all the same.
        SendWsjtx(WsjtxClose{settings_.id});
    }
    stopped_ = true;
}

void OtherProgramsSession::Receive(UdpChannel channel, std::span<const std::uint8_t> datagram,
                                   std::string_view sender, std::int64_t nowMillis) {
    // The sender check comes first, so a datagram from elsewhere is never decoded and changes
    // nothing but the ignored count.
    if (!SenderAccepted(sender, settings_.acceptFrom)) {
        ++ignored_;
        return;
    }
    ChannelActivity& a = activity_[static_cast<int>(channel)];
    // The logger channels take no commands: a datagram there is counted and its content left
    // unread.
    if (channel != UdpChannel::Wsjtx) {
        ++a.received;
        a.lastReceivedMillis = nowMillis;
        return;
    }
    auto decoded = DecodeWsjtx(datagram);
    if (!decoded) {
        ++malformed_;
        return;
    }
    // Counted before the id check, so a valid message meant for another client still shows as
    // activity but has no other effect.
    ++a.received;
    a.lastReceivedMillis = nowMillis;
    // Servers address a client by its id; what is meant for another is not ours.
    if (WsjtxIdOf(decoded->message) != settings_.id) {
        return;
    }
    Handle(decoded->message);
}

// Message types without a branch here do nothing. Host calls run inside Receive, on the caller's
// thread.
void OtherProgramsSession::Handle(const WsjtxMessage& message) {
    std::visit(
        [this](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, WsjtxHeartbeat>) {
                // The server's heartbeat names the highest schema it takes.
                if (m.maxSchema >= 2 && m.maxSchema < schema_) {
                    // The schema only goes down: at 3, a heartbeat naming 2 lowers it to 2, and a
                    // later one naming 3 leaves it there. Values below 2 are ignored.
                    schema_ = m.maxSchema;
                }
                activity_[static_cast<int>(UdpChannel::Wsjtx)].peerId =
                    m.version.empty() ? "server" : "server " + m.version;
            } else if constexpr (std::is_same_v<T, WsjtxReplay>) {
                // Decodes are not kept by the session, so a replay request is answered with the
                // current status alone.
                SendStatus();
            } else if constexpr (std::is_same_v<T, WsjtxReply>) {
                const std::string call = SenderOfFtStyleMessage(m.message);
                // A frequency of 0 gives nothing to tune to, so the reply is dropped. The call may
                // be empty when the message names no station, and the host is still asked.
                if (host_ != nullptr && m.deltaFrequency > 0) {
                    host_->ReplyTo(static_cast<double>(m.deltaFrequency), call);
                }
            } else if constexpr (std::is_same_v<T, WsjtxHaltTx>) {
                if (host_ != nullptr) {
                    host_->HaltTransmit();
                }
            } else if constexpr (std::is_same_v<T, WsjtxHighlightCallsign>) {
                if (host_ != nullptr && !m.callsign.empty()) {
                    host_->HighlightCall(m.callsign, m.background, m.foreground);
                }
            } else if constexpr (std::is_same_v<T, WsjtxLocation>) {
                // Checked even without a host, so a bad locator is counted and reported either
                // way. An accepted one is handed on in the sender's spelling.
                if (!IsLocator(m.location)) {
                    ++refused_;
                    lastProblem_ = "Location refused: '" + m.location + "' is not a locator";
                } else if (host_ != nullptr) {
                    host_->SetLocator(m.location);
                }
            } else if constexpr (std::is_same_v<T, WsjtxFreeText>) {
                // The permission covers all free text, whether or not the message asks for
                // sending. Halting needs no permission, as it can only end a transmission.
                if (!settings_.allowTransmit) {
                    ++refused_;
                    lastProblem_ = "Free text refused: other programs may not transmit";
                } else if (host_ != nullptr) {
                    host_->FreeText(m.text, m.send);
                }
            } else if constexpr (std::is_same_v<T, WsjtxClose>) {
                // A server asking this program to close: it stays open and says nothing.
            }
        },
        message);
}

}  // namespace varkona
