#pragma once

#include <string>
#include <vector>

#include "audio/AlsaMixerControls.h"

struct _snd_mixer;

namespace varkona {

// An ALSA card's simple mixer through alsa-lib.
class AlsaSimpleMixer final : public AlsaMixerControls {
public:
    // `extraConfig`: ALSA configuration text added to the system's for this
    // mixer (defines the card name to open; for unusual set-ups and tests).
    explicit AlsaSimpleMixer(std::string extraConfig = {});
    ~AlsaSimpleMixer() override;
    AlsaSimpleMixer(const AlsaSimpleMixer&) = delete;
    AlsaSimpleMixer& operator=(const AlsaSimpleMixer&) = delete;

    bool Open(const std::string& card) override;
    void Close() override;
    std::vector<AlsaMixerElement> Elements() override;
    bool SetPlaybackVolume(const std::string& element, long value) override;
    bool SetCaptureVolume(const std::string& element, long value) override;
    bool SetPlaybackSwitch(const std::string& element, bool on) override;
    bool SetCaptureSwitch(const std::string& element, bool on) override;
    bool SetCaptureItem(const std::string& element, int item) override;

private:
    void* Find(const std::string& element) const;  // snd_mixer_elem_t*

    std::string extraConfig_;
    _snd_mixer* mixer_ = nullptr;
};

}  // namespace varkona
