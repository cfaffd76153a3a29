/*
 * Chooses the sound device and the mixer that belongs to it. A sound server that answers is
 * preferred for both; otherwise the device is PortAudio's, and its mixer is picked from the input
 * device's current description. A description that names an ALSA card leads to that card's mixer,
 * while one without a card leads to the server's mixer if a server can be reached.
 */
#include "audio/devices/SoundSystem.h"

#include "audio/AlsaMixer.h"
#include "audio/devices/AlsaSimpleMixer.h"
#include "audio/devices/PortAudioDevice.h"
#include "audio/devices/PulseMixer.h"
#include "audio/devices/PulseSoundDevice.h"

namespace varkona {

namespace {

// An ALSA card's mixer with the controls it owns.
class AlsaCardMixer final : public MixerBackend {
public:
    explicit AlsaCardMixer(std::string card) : mixer_(controls_, std::move(card)) {}
    int Open(int device) override { return mixer_.Open(device); }
    void Close() override { mixer_.Close(); }
    std::optional<MixerDestination> Playback() override { return mixer_.Playback(); }
    std::optional<MixerDestination> Recording() override { return mixer_.Recording(); }
    std::optional<MixerVolumeRange> VolumeRange(int id) override { return mixer_.VolumeRange(id); }
    bool SetVolume(int id, long value) override { return mixer_.SetVolume(id, value); }
    bool SetMute(int id, bool mute) override { return mixer_.SetMute(id, mute); }
    bool Select(int destination, int position) override {
        return mixer_.Select(destination, position);
    }

private:
    // Declared before mixer_, which receives it in the constructor: members are built in this
    // order and destroyed in reverse, so the controls outlive the mixer using them.
    AlsaSimpleMixer controls_;
    AlsaMixer mixer_;
};

// The sound server's mixer on a connection of its own (when the program's
// sound goes through ALSA's "pulse" device rather than its own streams).
class ServerMixer final : public MixerBackend {
public:
    // The null pointer stands where MakeMixer passes the sound device: this mixer has no program
    // streams on its connection.
    ServerMixer(std::string source, std::string sink)
        : mixer_(server_, nullptr, std::move(source), std::move(sink)) {}
    int Open(int device) override { return mixer_.Open(device); }
    void Close() override { mixer_.Close(); }
    std::optional<MixerDestination> Playback() override { return mixer_.Playback(); }
    std::optional<MixerDestination> Recording() override { return mixer_.Recording(); }
    std::optional<MixerVolumeRange> VolumeRange(int id) override { return mixer_.VolumeRange(id); }
    bool SetVolume(int id, long value) override { return mixer_.SetVolume(id, value); }
    bool SetMute(int id, bool mute) override { return mixer_.SetMute(id, mute); }
    bool Select(int destination, int position) override {
        return mixer_.Select(destination, position);
    }

private:
    // Must stay ahead of mixer_, which works on this connection until it is destroyed.
    PulseServer server_;
    PulseMixer mixer_;
};

}  // namespace

namespace {

// The device as listed now: its description carries the card number.
std::string CurrentDescription(SoundDevice& device, const std::string& inputName) {
    for (const auto& e : device.InputDevices()) {
        if (e.name == inputName) {
            return e.description;
        }
    }
    // A device no longer listed falls back to its name, which may itself carry the card.
    return inputName;
}

}  // namespace

std::string AlsaCardOfDevice(SoundDevice& device, const std::string& inputName) {
    return AlsaCardOf(CurrentDescription(device, inputName));
}

std::unique_ptr<SoundDevice> MakeSoundDevice() {
    auto pulse = std::make_unique<PulseSoundDevice>();
    // The check leaves the connection open, and the returned device goes on using it.
    if (pulse->Available()) {
        return pulse;
    }
    return std::make_unique<PortAudioDevice>();
}

std::string AlsaCardOf(const std::string& deviceName) {
    // Searches from the end, so the last "(hw:" counts if the description holds several. In "USB
    // Audio CODEC: - (hw:1,0)" the text from after the bracket up to the comma gives "hw:1".
    const auto at = deviceName.rfind("(hw:");
    if (at == std::string::npos) {
        return "default";
    }
    const auto start = at + 1;
    const auto end = deviceName.find_first_of(",)", start);
    const std::string card =
        end == std::string::npos ? std::string() : deviceName.substr(start, end - start);
    // A bare "hw:" has three characters and names no card; a missing end mark gives an empty
    // string. Both become "default", as does a name containing '*'.
    return card.size() > 3 && card.find('*') == std::string::npos ? card : "default";
}

std::unique_ptr<MixerBackend> MakeMixer(SoundDevice& device, const std::string& inputName,
                                        const std::string& outputName) {
    // The server device shares its connection with the mixer and also passes itself, so the mixer
    // can reach the program's own streams.
    if (auto* pulse = dynamic_cast<PulseSoundDevice*>(&device)) {
        // The mixer lives no longer than the device whose connection it uses.
        return std::make_unique<PulseMixer>(pulse->Server(), pulse, inputName, outputName);
    }
    const std::string current = CurrentDescription(device, inputName);
    // PortAudio reaching the server through ALSA's "pulse"/"default" devices.
    if (current.find("(hw:") == std::string::npos && PulseServer().Connect()) {
        // The connection used for the test is a temporary and is already closed; ServerMixer opens
        // its own. Empty names select the server's default source and sink.
        return std::make_unique<ServerMixer>(std::string(), std::string());
    }
    // A description without a card also gets here when no server answers, and then opens
    // "default".
    return std::make_unique<AlsaCardMixer>(AlsaCardOf(current));
}

}  // namespace varkona
