#pragma once

#include <optional>

#include "base/SettingInt.h"
#include "base/SettingString.h"
#include "rig/HamlibDial.h"

namespace varkona {

// The radio whose dial the station frequency reads through Hamlib, kept in
// the settings file's "Rig" section: HamlibModel (0: no radio read), HamlibPort
// (a device path or HOST:PORT, as `rigctl -r`) and PollMs.
struct RigDialSettings {
    explicit RigDialSettings(SettingsStore& store);
    RigDialSettings(const RigDialSettings&) = delete;
    RigDialSettings& operator=(const RigDialSettings&) = delete;

    // The reader's configuration; nothing when no model is chosen.
    std::optional<HamlibDialConfig> Config() const;
    void Set(const std::optional<HamlibDialConfig>& config);

    SettingInt model;
    SettingString port;
    SettingInt pollMs;
};

}  // namespace varkona
