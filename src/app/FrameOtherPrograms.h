#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "otherprograms/DecodeForwarders.h"
#include "otherprograms/OtherProgramsSession.h"

namespace varkona {

class MainFrameLogic;
class UdpLink;
struct QsoRecord;

// What the window adds to the other programs' requests: the log bar's call
// and the band activity panel's colours. The defaults do nothing.
class OtherProgramsUi {
public:
    virtual ~OtherProgramsUi() = default;
    // The call in the log bar (the status's DX call).
    virtual std::string ContactCall() const { return {}; }
    // A Reply: the call goes into the log bar.
    virtual void SetContactCall(const std::string& /*call*/) {}
    // HighlightCallsign: colour the call in the band activity panel.
    virtual void HighlightCall(const std::string& /*call*/, const QtColor& /*background*/,
                               const QtColor& /*foreground*/) {}
    // FreeText the operator allowed: bytes on the air (no control codes) go
    // into the transmit pane as if typed.
    virtual void TransmitText(const std::string& /*air*/) {}
};

// Text another program wants sent, as bytes on the air that are only ever
// text: control characters are dropped and the bytes that double as the
// transmitter's codes (end, end-and-clear, CW identification) become '?'.
// At most kMaxFreeText bytes are kept.
inline constexpr std::size_t kMaxFreeText = 1000;
std::string FreeTextForAir(const std::string& utf8);

// The main frame's side of the other programs: the session over its UDP
// sockets, fed the frame's state every tick (status and heartbeat), the band
// decoder's stations and channel A's text as decodes, a band change as Clear,
// and each saved contact; and carrying out what the programs ask (a Reply
// tunes channel A and fills the log bar's call, HaltTx ends a transmission
// at once). Off until the settings switch something on.
class FrameOtherPrograms final : public OtherProgramsHost {
public:
    explicit FrameOtherPrograms(MainFrameLogic& frame);
    ~FrameOtherPrograms() override;
    FrameOtherPrograms(const FrameOtherPrograms&) = delete;
    FrameOtherPrograms& operator=(const FrameOtherPrograms&) = delete;

    void SetUi(OtherProgramsUi* ui) { ui_ = ui; }
    // Starts (again) on `settings`: the old session says Close, the new one
    // opens its sockets and sends a heartbeat and the status.
    void Apply(const OtherProgramsSettings& settings);
    const OtherProgramsSettings& Settings() const { return settings_; }
    // The session (null while everything is off).
    OtherProgramsSession* Session() { return session_.get(); }
    // Why a destination could not be set up; empty when all is well.
    std::string Problem() const;

    // The socket to watch for incoming messages (-1: none); call Service when
    // it is readable (and every tick).
    int Fd() const;
    void Service();
    // Every main-timer tick: the status when it changed, the heartbeat when due.
    void Tick();
    // A character received on a channel (0 A, 1 B).
    void ReceivedCharacter(int channel, std::uint8_t code);
    // Another band: the decodes so far are void.
    void BandChanged();
    // A contact has been saved to the log.
    void QsoSaved(const QsoRecord& record);
    // Close, at exit.
    void Stop();

    // OtherProgramsHost
    void ReplyTo(double audioHz, const std::string& call) override;
    void HaltTransmit() override;
    void HighlightCall(const std::string& call, const QtColor& background,
                       const QtColor& foreground) override;
    void SetLocator(const std::string& locator) override { locator_ = locator; }
    // Only called when the operator allowed other programs to transmit: the
    // text goes into the transmit pane, and with `send` a transmission
    // starts (as the operator's transmit key would) when none runs.
    void FreeText(const std::string& text, bool send) override;

private:
    StationStatus CurrentStatus();
    StationIdentity Station();
    std::string ModeName();

    MainFrameLogic& frame_;
    OtherProgramsUi* ui_ = nullptr;
    OtherProgramsSettings settings_;
    std::unique_ptr<UdpLink> link_;
    std::unique_ptr<OtherProgramsSession> session_;
    std::unique_ptr<BandDecodeForward> bandForward_;
    ChannelTextDecodes channelA_;
    std::string locator_;  // from a Location message, for this session only
};

}  // namespace varkona
