#pragma once

#include <memory>
#include <string>

#include "audio/MixerBackend.h"
#include "audio/SoundDevice.h"

namespace varkona {

// The sound device for this machine: the sound server (PulseAudio, or
// PipeWire's PulseAudio service) when one answers, else PortAudio (ALSA and
// JACK directly).
std::unique_ptr<SoundDevice> MakeSoundDevice();

// The mixer of the card the sound device uses: on the sound server the
// chosen source and sink (names as the engine keeps them; empty: the
// server's defaults), else the ALSA simple mixer of the card the chosen
// input device belongs to ("... (hw:1,0)" -> "hw:1"; "default" otherwise).
std::unique_ptr<MixerBackend> MakeMixer(SoundDevice& device, const std::string& inputName,
                                        const std::string& outputName);

// The ALSA card of a device description such as "USB Audio CODEC: - (hw:1,0)"
// ("hw:1"); "default" when it carries none.
std::string AlsaCardOf(const std::string& deviceName);
// The ALSA card of the input device of that stable name as it is listed now
// (for opening alsamixer on the rig's card).
std::string AlsaCardOfDevice(SoundDevice& device, const std::string& inputName);

}  // namespace varkona
