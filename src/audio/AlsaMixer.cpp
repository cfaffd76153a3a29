/*
 * Presents an ALSA card's simple-mixer elements as a playback and a recording destination with
 * source lines. Open takes a snapshot of the elements and stores their roles as indices into it,
 * so it must succeed before the other methods are of use. Playback and Recording hand out line ids
 * built from those indices, and the volume and mute methods turn an id back into an element
 * through ElementOf. Changes go to the controls by element name; the snapshot is not updated.
 */
#include "audio/AlsaMixer.h"

namespace varkona {

namespace {

bool Contains(const std::string& text, const char* word) {
    return text.find(word) != std::string::npos;
}

// The match is case-sensitive, and "Mic" is tested first, so a name holding both words counts as a
// microphone.
MixerLineKind CaptureKind(const std::string& name) {
    if (Contains(name, "Mic")) {
        return MixerLineKind::Microphone;
    }
    if (Contains(name, "Line")) {
        return MixerLineKind::LineIn;
    }
    return MixerLineKind::Other;
}

bool CanCapture(const AlsaMixerElement& e) {
    return e.captureVolume || e.captureSwitch;
}

}  // namespace

AlsaMixer::AlsaMixer(AlsaMixerControls& controls, std::string card)
    : controls_(controls), card_(std::move(card)) {}

int AlsaMixer::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The device number is ignored: the card was fixed at construction.
int AlsaMixer::Open(int) {
    if (!controls_.Open(card_.empty() ? "default" : card_)) {
        return 1;
    }
    elements_ = controls_.Elements();
    master_ = -1;
    // The first name in this order with a playback volume wins, so a "Master" that has only a
    // switch is passed over. Without a match master_ stays -1 and Playback reports no destination.
    for (const char* name : {"Master", "Speaker", "Headphone", "PCM"}) {
        const int i = IndexOf(name);
        if (i >= 0 && elements_[static_cast<std::size_t>(i)].playbackVolume) {
            master_ = i;
            break;
        }
    }
    captureMaster_ = IndexOf("Capture");
    selector_ = -1;
    captureSources_.clear();
    // An element with selector items is not listed as a source, and only the first one serves as
    // selector. captureMaster_ must be known before this loop, or "Capture" could be listed as its
    // own source.
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const AlsaMixerElement& e = elements_[i];
        if (!e.captureItems.empty()) {
            if (selector_ < 0) {
                selector_ = static_cast<int>(i);
            }
        } else if (static_cast<int>(i) != captureMaster_ && CanCapture(e)) {
            captureSources_.push_back(static_cast<int>(i));
        }
    }
    return 0;
}

void AlsaMixer::Close() {
    controls_.Close();
}

std::optional<MixerDestination> AlsaMixer::Playback() {
    if (master_ < 0) {
        return std::nullopt;
    }
    MixerDestination d{
        kPlaybackDestination, elements_[static_cast<std::size_t>(master_)].channels, {}};
    for (std::size_t i = 0; i < elements_.size(); ++i) {
        const AlsaMixerElement& e = elements_[i];
        if (static_cast<int>(i) == master_ || !(e.playbackVolume || e.playbackSwitch)) {
            continue;
        }
        // The master was skipped above, so where "PCM" itself is the master there is no WaveOut
        // line.
        if (e.name == "PCM") {
            d.sources.push_back(
                {kPlaybackLine + static_cast<int>(i), MixerLineKind::WaveOut, e.channels});
        } else if (CanCapture(e)) {
            d.sources.push_back(
                {kPlaybackLine + static_cast<int>(i), MixerLineKind::Other, e.channels});
        }
    }
    return d;
}

std::optional<MixerDestination> AlsaMixer::Recording() {
    if (captureMaster_ < 0 && captureSources_.empty()) {
        return std::nullopt;
    }
    // Without "Capture" the destination still carries its sources, with 2 channels assumed; its
    // own volume and mute then fail, because ElementOf finds index -1.
    MixerDestination d{
        kRecordingDestination,
        captureMaster_ >= 0 ? elements_[static_cast<std::size_t>(captureMaster_)].channels : 2,
        {}};
    for (int i : captureSources_) {
        const AlsaMixerElement& e = elements_[static_cast<std::size_t>(i)];
        d.sources.push_back({kCaptureLine + i, CaptureKind(e.name), e.channels});
    }
    return d;
}

// A source id is a base for the side plus the element's index: 103 is element 3 for playback, 203
// the same element for capture. Ids 2 to 99 and absent masters leave the index negative and give
// null. The pointer refers into elements_, so it must not be kept across Open.
const AlsaMixerElement* AlsaMixer::ElementOf(int lineId, bool& capture) const {
    int index = -1;
    if (lineId == kPlaybackDestination) {
        index = master_;
        capture = false;
    } else if (lineId == kRecordingDestination) {
        index = captureMaster_;
        capture = true;
    } else if (lineId >= kCaptureLine) {
        index = lineId - kCaptureLine;
        capture = true;
    } else if (lineId >= kPlaybackLine) {
        index = lineId - kPlaybackLine;
        capture = false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= elements_.size()) {
        return nullptr;
    }
    return &elements_[static_cast<std::size_t>(index)];
}

std::optional<MixerVolumeRange> AlsaMixer::VolumeRange(int lineId) {
    bool capture = false;
    const AlsaMixerElement* e = ElementOf(lineId, capture);
    if (e == nullptr || !(capture ? e->captureVolume : e->playbackVolume)) {
        return std::nullopt;
    }
    return capture ? MixerVolumeRange{e->captureMin, e->captureMax}
                   : MixerVolumeRange{e->playbackMin, e->playbackMax};
}

bool AlsaMixer::SetVolume(int lineId, long value) {
    bool capture = false;
    const AlsaMixerElement* e = ElementOf(lineId, capture);
    if (e == nullptr) {
        return false;
    }
    return capture ? controls_.SetCaptureVolume(e->name, value)
                   : controls_.SetPlaybackVolume(e->name, value);
}

bool AlsaMixer::SetMute(int lineId, bool mute) {
    bool capture = false;
    const AlsaMixerElement* e = ElementOf(lineId, capture);
    if (e == nullptr || !(capture ? e->captureSwitch : e->playbackSwitch)) {
        return false;
    }
    // A switch that is on lets sound through, hence the inverted mute.
    return capture ? controls_.SetCaptureSwitch(e->name, !mute)
                   : controls_.SetPlaybackSwitch(e->name, !mute);
}

// position counts within captureSources_, the order in which Recording lists its sources, so an
// index into that list can be passed straight in.
bool AlsaMixer::Select(int destinationId, int position) {
    if (destinationId != kRecordingDestination || selector_ < 0 || position < 0 ||
        static_cast<std::size_t>(position) >= captureSources_.size()) {
        return false;
    }
    const std::string& wanted =
        elements_[static_cast<std::size_t>(captureSources_[static_cast<std::size_t>(position)])]
            .name;
    const AlsaMixerElement& sel = elements_[static_cast<std::size_t>(selector_)];
    // Items are tied to elements by text alone: the element "Line" finds an item called "Line In".
    for (std::size_t i = 0; i < sel.captureItems.size(); ++i) {
        if (sel.captureItems[i] == wanted ||
            sel.captureItems[i].find(wanted) != std::string::npos) {
            return controls_.SetCaptureItem(sel.name, static_cast<int>(i));
        }
    }
    return false;
}

}  // namespace varkona
