/*
 * Turns mixer line ids into volume, mute and port calls on the sound server. Open must come first:
 * it looks up the sink and the source and keeps a copy of each, and the other calls take names,
 * channel counts and ports from those copies. A node that was not found leaves its copy empty, and
 * Playback or Recording then returns nothing. Levels of the program's own streams go to the
 * PulseSoundDevice instead of the server.
 */
#include "audio/devices/PulseMixer.h"

#include <algorithm>
#include <cctype>

#include "audio/devices/PulseSoundDevice.h"

namespace varkona {

namespace {

constexpr long kVolumeNorm = 0x10000;  // 100 %

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, so each char passes through unsigned char;
    // bytes of non-ASCII port names could otherwise be negative.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

MixerLineKind PortKind(const PulsePort& port) {
    const std::string text = Lower(port.name + " " + port.description);
    // Tested before "line", so a port whose text contains both counts as a microphone.
    if (text.find("mic") != std::string::npos) {
        return MixerLineKind::Microphone;
    }
    if (text.find("line") != std::string::npos) {
        return MixerLineKind::LineIn;
    }
    return MixerLineKind::Other;
}

}  // namespace

PulseMixer::PulseMixer(PulseServer& server, PulseSoundDevice* device, std::string sourceName,
                       std::string sinkName)
    : server_(server),
      device_(device),
      sourceName_(std::move(sourceName)),
      sinkName_(std::move(sinkName)) {}

int PulseMixer::Open(int) {
    if (!server_.Connect()) {
        return 1;
    }
    // Only a missing connection makes Open fail. An unknown sink or source still returns 0 and
    // leaves that side empty.
    sink_ = server_.Sink(sinkName_.empty() ? server_.DefaultSinkName() : sinkName_);
    source_ = server_.Source(sourceName_.empty() ? server_.DefaultSourceName() : sourceName_);
    return 0;
}

std::optional<MixerDestination> PulseMixer::Playback() {
    if (!sink_) {
        return std::nullopt;
    }
    MixerDestination d{kSinkLine, sink_->channels, {}};
    if (device_ != nullptr) {
        d.sources.push_back({kPlaybackStreamLine, MixerLineKind::WaveOut, 1});
    }
    return d;
}

std::optional<MixerDestination> PulseMixer::Recording() {
    if (!source_) {
        return std::nullopt;
    }
    MixerDestination d{kSourceLine, source_->channels, {}};
    for (std::size_t i = 0; i < source_->ports.size(); ++i) {
        d.sources.push_back({kFirstPortLine + static_cast<int>(i), PortKind(source_->ports[i]), 1});
    }
    return d;
}

std::optional<MixerVolumeRange> PulseMixer::VolumeRange(int lineId) {
    const bool streamLine = lineId == kPlaybackStreamLine || lineId >= kFirstPortLine;
    if ((lineId == kSinkLine && !sink_) || (lineId == kSourceLine && !source_) ||
        (streamLine && device_ == nullptr)) {
        return std::nullopt;
    }
    return MixerVolumeRange{0, kVolumeNorm};
}

bool PulseMixer::SetVolume(int lineId, long value) {
    // Clamped before the cast, because a negative long would become a huge unsigned volume. A
    // value of 70000 becomes 65536.
    const auto v = static_cast<std::uint32_t>(std::clamp(value, 0L, kVolumeNorm));
    if (lineId == kSinkLine && sink_) {
        return server_.SetSinkVolume(sink_->name, sink_->channels, v);
    }
    if (lineId == kSourceLine && source_) {
        return server_.SetSourceVolume(source_->name, source_->channels, v);
    }
    if (device_ == nullptr) {
        return false;
    }
    if (lineId == kPlaybackStreamLine) {
        return device_->SetPlaybackStreamVolume(v);
    }
    // The port lines share one capture stream, so the same level is set whichever port id is
    // given.
    if (lineId >= kFirstPortLine) {
        return device_->SetCaptureStreamVolume(v);
    }
    return false;
}

// For lines other than the sink and the source, unmuting reports success because nothing was
// muted, while muting reports false because it was not done.
bool PulseMixer::SetMute(int lineId, bool mute) {
    if (lineId == kSinkLine && sink_) {
        return server_.SetSinkMute(sink_->name, mute);
    }
    if (lineId == kSourceLine && source_) {
        return server_.SetSourceMute(source_->name, mute);
    }
    // The program's own stream is never muted, and a port that is not the
    // active one carries nothing: there is nothing more to do for either.
    return !mute;
}

bool PulseMixer::Select(int destinationId, int position) {
    if (destinationId == kSinkLine) {
        return sink_.has_value();  // the program's stream is the sink's only line here
    }
    if (destinationId != kSourceLine || !source_ || position < 0 ||
        static_cast<std::size_t>(position) >= source_->ports.size()) {
        return false;
    }
    const std::string& port = source_->ports[static_cast<std::size_t>(position)].name;
    return port == source_->activePort || server_.SetSourcePort(source_->name, port);
}

}  // namespace varkona
