/*
 * Drives one sound card's simple mixer through a single alsa-lib handle. Open attaches the handle
 * to the card and loads its elements, Elements describes the active ones, and the setters look
 * their element up by name on each call. The handle is null while closed, and then the list is
 * empty and the setters return false. Open first closes an earlier card, and a failure at any step
 * leaves the mixer closed.
 */
#include "audio/devices/AlsaSimpleMixer.h"

#include <alsa/asoundlib.h>

namespace varkona {

namespace {

// The system's configuration with `extra` loaded on top; null on failure.
snd_config_t* ConfigWith(const std::string& extra) {
    if (snd_config_update() < 0 || snd_config == nullptr) {
        return nullptr;
    }
    // The extra text is loaded into a copy, because snd_config is the global tree that other ALSA
    // calls in the process use. The copy is deleted on each failure below; on success the caller
    // owns it.
    snd_config_t* copy = nullptr;
    if (snd_config_copy(&copy, snd_config) < 0) {
        return nullptr;
    }
    snd_input_t* in = nullptr;
    if (snd_input_buffer_open(&in, extra.data(), static_cast<ssize_t>(extra.size())) < 0) {
        snd_config_delete(copy);
        return nullptr;
    }
    const int rc = snd_config_load(copy, in);
    snd_input_close(in);
    if (rc < 0) {
        snd_config_delete(copy);
        return nullptr;
    }
    return copy;
}

}  // namespace

AlsaSimpleMixer::AlsaSimpleMixer(std::string extraConfig) : extraConfig_(std::move(extraConfig)) {}

AlsaSimpleMixer::~AlsaSimpleMixer() {
    Close();
}

bool AlsaSimpleMixer::Open(const std::string& card) {
    Close();
    if (snd_mixer_open(&mixer_, 0) < 0) {
        mixer_ = nullptr;
        return false;
    }
    int rc = 0;
    // Without extra text, alsa-lib opens the card itself. Otherwise the control is opened by hand,
    // as that is where a private configuration can be passed in, and is then wrapped in an hctl
    // and attached.
    if (extraConfig_.empty()) {
        rc = snd_mixer_attach(mixer_, card.c_str());
    } else {
        snd_config_t* config = ConfigWith(extraConfig_);
        snd_ctl_t* ctl = nullptr;
        snd_hctl_t* hctl = nullptr;
        rc = config != nullptr ? snd_ctl_open_lconf(&ctl, card.c_str(), 0, config) : -1;
        // The tree is needed just for the open call, so it is freed here whether that worked or
        // not.
        if (config != nullptr) {
            snd_config_delete(config);
        }
        if (rc >= 0) {
            rc = snd_hctl_open_ctl(&hctl, ctl);
            // Once snd_hctl_open_ctl succeeds the hctl owns the control, so it is closed directly
            // only when that call fails.
            if (rc < 0) {
                snd_ctl_close(ctl);
            }
        }
        if (rc >= 0) {
            rc = snd_mixer_attach_hctl(mixer_, hctl);
        }
    }
    // The simple element class must be registered before loading, since loading builds the
    // elements through the registered classes. An earlier error in rc skips both calls.
    if (rc < 0 || snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer_) < 0) {
        Close();
        return false;
    }
    return true;
}

void AlsaSimpleMixer::Close() {
    if (mixer_ != nullptr) {
        snd_mixer_close(mixer_);
        mixer_ = nullptr;
    }
}

std::vector<AlsaMixerElement> AlsaSimpleMixer::Elements() {
    std::vector<AlsaMixerElement> out;
    if (mixer_ == nullptr) {
        return out;
    }
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer_); e != nullptr;
         e = snd_mixer_elem_next(e)) {
        if (!snd_mixer_selem_is_active(e)) {
            continue;
        }
        AlsaMixerElement m;
        m.name = snd_mixer_selem_get_name(e);
        m.playbackVolume = snd_mixer_selem_has_playback_volume(e) != 0;
        m.playbackSwitch = snd_mixer_selem_has_playback_switch(e) != 0;
        m.captureVolume = snd_mixer_selem_has_capture_volume(e) != 0;
        m.captureSwitch = snd_mixer_selem_has_capture_switch(e) != 0;
        // Ranges are read only where the volume exists; otherwise the fields stay as
        // AlsaMixerElement sets them up.
        if (m.playbackVolume) {
            snd_mixer_selem_get_playback_volume_range(e, &m.playbackMin, &m.playbackMax);
        }
        if (m.captureVolume) {
            snd_mixer_selem_get_capture_volume_range(e, &m.captureMin, &m.captureMax);
        }
        // Only the playback side is asked, and whatever is not mono counts as 2, even with more
        // channels.
        m.channels = snd_mixer_selem_is_playback_mono(e) != 0 ? 1 : 2;
        if (snd_mixer_selem_is_enum_capture(e) != 0) {
            const int items = snd_mixer_selem_get_enum_items(e);
            for (int i = 0; i < items; ++i) {
                // Zeroed so that a failed query adds an empty name instead of skipping the entry:
                // the position in captureItems is the item number SetCaptureItem passes to ALSA.
                char name[64] = {};
                snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof name, name);
                m.captureItems.emplace_back(name);
            }
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Returns an element that belongs to the mixer and is gone after Close, so callers use it at once
// and don't store it.
void* AlsaSimpleMixer::Find(const std::string& element) const {
    if (mixer_ == nullptr) {
        return nullptr;
    }
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_malloc(&id);
    // ALSA tells elements of the same name apart by index; this finds just the one with index 0.
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, element.c_str());
    snd_mixer_elem_t* e = snd_mixer_find_selem(mixer_, id);
    snd_mixer_selem_id_free(id);
    return e;
}

// The value is in the card's own units, between the playbackMin and playbackMax that Elements
// reports, and goes to all channels alike.
bool AlsaSimpleMixer::SetPlaybackVolume(const std::string& element, long value) {
    auto* e = static_cast<snd_mixer_elem_t*>(Find(element));
    return e != nullptr && snd_mixer_selem_set_playback_volume_all(e, value) >= 0;
}

bool AlsaSimpleMixer::SetCaptureVolume(const std::string& element, long value) {
    auto* e = static_cast<snd_mixer_elem_t*>(Find(element));
    return e != nullptr && snd_mixer_selem_set_capture_volume_all(e, value) >= 0;
}

// For ALSA 1 means sound on and 0 means muted.
bool AlsaSimpleMixer::SetPlaybackSwitch(const std::string& element, bool on) {
    auto* e = static_cast<snd_mixer_elem_t*>(Find(element));
    return e != nullptr && snd_mixer_selem_set_playback_switch_all(e, on ? 1 : 0) >= 0;
}

bool AlsaSimpleMixer::SetCaptureSwitch(const std::string& element, bool on) {
    auto* e = static_cast<snd_mixer_elem_t*>(Find(element));
    return e != nullptr && snd_mixer_selem_set_capture_switch_all(e, on ? 1 : 0) >= 0;
}

bool AlsaSimpleMixer::SetCaptureItem(const std::string& element, int item) {
    auto* e = static_cast<snd_mixer_elem_t*>(Find(element));
    // A negative item must stop here, as the cast to unsigned below would turn -1 into 4294967295.
    if (e == nullptr || item < 0) {
        return false;
    }
    bool ok = true;
    for (int ch = 0; ch <= SND_MIXER_SCHN_LAST; ++ch) {
        const auto channel = static_cast<snd_mixer_selem_channel_id_t>(ch);
        if (snd_mixer_selem_has_capture_channel(e, channel) != 0) {
            // The call stands to the left of "&& ok", so it runs even after a failure: if channel
            // 0 fails, channel 1 is still set and the result is false.
            ok = snd_mixer_selem_set_enum_item(e, channel, static_cast<unsigned>(item)) >= 0 && ok;
        }
    }
    return ok;
}

}  // namespace varkona
