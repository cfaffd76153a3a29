/*
 * Connects the main frame with other programs over UDP. Apply builds the link, the session and the
 * band decoder's forwarder from the settings, and with everything off these stay null, which the
 * remaining methods allow for. Outgoing, band decodes and channel A's text reach the session
 * through callbacks, while Tick reads waiting messages and then refreshes the status. Incoming
 * requests arrive through the host overrides, which act on the frame and, where one is set, on the
 * window's interface.
 */
#include "app/FrameOtherPrograms.h"

#include <chrono>

#include "app/FrameCommands.h"
#include "app/FramePeripherals.h"
#include "app/MainFrameLogic.h"
#include "app/MainSettings.h"
#include "app/StationReports.h"
#include "banddecoder/BandActivity.h"
#include "base/AirText.h"
#include "base/SettingsStore.h"
#include "logbook/LogModeName.h"
#include "modem/ModemEngine.h"
#include "otherprograms/net/UdpLink.h"

namespace varkona {

namespace {

std::int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::string FreeTextForAir(const std::string& utf8) {
    std::string out;
    for (const char c : Utf8ToAir(utf8)) {
        // The unsigned cast matters: where char is signed, bytes from 0x80 up would compare below
        // 0x20 and be dropped.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7f) {
            continue;
        }
        // Replacing keeps the length, whereas dropped control bytes do not count toward the limit:
        // 1005 input bytes with 10 controls give 995.
        out += byte == 0xa9 || byte == 0xae || byte == 0xb0 ? '?' : c;
        if (out.size() >= kMaxFreeText) {
            break;
        }
    }
    return out;
}

FrameOtherPrograms::FrameOtherPrograms(MainFrameLogic& frame)
    : frame_(frame),
      channelA_(
          [this](const DecodeReport& r) {
              // Checked on each call, because channelA_ outlives the sessions that Apply replaces.
              if (session_) {
                  session_->Decoded(r);
              }
          },
          NowMillis) {}

FrameOtherPrograms::~FrameOtherPrograms() = default;

void FrameOtherPrograms::Apply(const OtherProgramsSettings& settings) {
    Stop();
    // The band decoder is pointed back at the frame's reports before the forwarder is destroyed,
    // otherwise it would keep a dangling pointer. The session goes before the link it was built
    // on.
    if (bandForward_) {
        frame_.Band().SetForward(&frame_.Reports());
        bandForward_.reset();
    }
    session_.reset();
    link_.reset();
    settings_ = settings;
    if (!settings.AnyEnabled()) {
        return;
    }
    link_ = std::make_unique<UdpLink>(settings);
    session_ = std::make_unique<OtherProgramsSession>(settings, *link_, this, kProgramVersion);
    bandForward_ = std::make_unique<BandDecodeForward>(
        [this](const DecodeReport& r) {
            if (session_) {
                session_->Decoded(r);
            }
        },
        NowMillis, &frame_.Reports());
    frame_.Band().SetForward(bandForward_.get());
    // The status is set before Start, so the session opens with the frame's present state.
    session_->SetStatus(CurrentStatus());
    session_->Start(NowMillis());
}

std::string FrameOtherPrograms::Problem() const {
    return link_ ? link_->Problem() : std::string();
}

int FrameOtherPrograms::Fd() const {
    return link_ ? link_->Fd() : -1;
}

void FrameOtherPrograms::Service() {
    if (link_ && session_) {
        link_->Poll(*session_, NowMillis());
    }
}

std::string FrameOtherPrograms::ModeName() {
    return ModeForOtherPrograms(LogModeName(frame_.Modem().Mode()).value_or(""));
}

StationStatus FrameOtherPrograms::CurrentStatus() {
    StationStatus s;
    const double dialHz = static_cast<double>(frame_.Peripherals().BandStartKhz()) * 1000.0;
    // Adding 0.5 before truncation rounds to the nearest hertz. Zero or negative gives 0, since
    // converting a negative double to unsigned is undefined.
    s.dialHz = dialHz > 0 ? static_cast<std::uint64_t>(dialHz + 0.5) : 0;
    s.mode = ModeName();
    s.dxCall = ui_ != nullptr ? ui_->ContactCall() : std::string();
    s.transmitting = frame_.SoundState() == SoundState::Transmit;
    s.decoding = frame_.SoundState() == SoundState::Receive;
    s.rxDf = static_cast<std::uint32_t>(frame_.ChannelFrequency(0) + 0.5);
    s.txDf = static_cast<std::uint32_t>(frame_.ChannelFrequency(frame_.TransmitChannel()) + 0.5);
    const StationIdentity me = Station();
    s.deCall = me.call;
    s.deGrid = me.locator;
    return s;
}

StationIdentity FrameOtherPrograms::Station() {
    StationIdentity me;
    me.call = frame_.Settings().call.Get();
    // A locator received from another program takes precedence, and an empty one falls back to the
    // stored station locator.
    me.locator = locator_.empty() ? StationLocator(frame_.Store()) : locator_;
    return me;
}

void FrameOtherPrograms::Tick() {
    if (!session_) {
        return;
    }
    // Messages are handled first, so a retune they cause shows in this tick's status.
    Service();
    session_->SetStatus(CurrentStatus());
    session_->Tick(NowMillis());
}

void FrameOtherPrograms::ReceivedCharacter(int channel, std::uint8_t code) {
    if (session_ && channel == 0) {
        channelA_.Character(code, frame_.ChannelFrequency(0), 0.0, ModeName());
    }
}

void FrameOtherPrograms::BandChanged() {
    // Flushed before the clear, so text gathered on the old band cannot turn up among the new
    // band's decodes.
    channelA_.Flush();
    if (session_) {
        session_->ClearDecodes();
        session_->SetStatus(CurrentStatus());
    }
}

void FrameOtherPrograms::QsoSaved(const QsoRecord& record) {
    if (session_) {
        session_->QsoSaved(record, Station());
    }
}

void FrameOtherPrograms::Stop() {
    if (session_) {
        session_->Stop();
    }
}

void FrameOtherPrograms::ReplyTo(double audioHz, const std::string& call) {
    // Text gathered at the old frequency is closed off before the channel moves.
    channelA_.Flush();
    frame_.TuneChannel(0, audioHz);
    if (ui_ != nullptr && !call.empty()) {
        ui_->SetContactCall(call);
    }
    if (session_) {
        session_->SetStatus(CurrentStatus());
    }
}

void FrameOtherPrograms::HaltTransmit() {
    if (frame_.SoundState() == SoundState::Transmit) {
        frame_.Commands().Receive();
    }
}

void FrameOtherPrograms::FreeText(const std::string& text, bool send) {
    const std::string air = FreeTextForAir(text);
    if (air.empty()) {
        return;
    }
    if (ui_ != nullptr) {
        ui_->TransmitText(air);
    }
    // The text is handed over before transmission starts. During a running transmission it is only
    // added, without a second start.
    if (send && frame_.SoundState() == SoundState::Receive) {
        frame_.Commands().Transmit();
    }
}

void FrameOtherPrograms::HighlightCall(const std::string& call, const QtColor& background,
                                       const QtColor& foreground) {
    if (ui_ != nullptr) {
        ui_->HighlightCall(call, background, foreground);
    }
}

}  // namespace varkona
