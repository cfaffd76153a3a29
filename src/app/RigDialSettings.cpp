/*
 * Translates between three stored settings and an optional Hamlib configuration, with a model of 0
 * or less meaning none.
 */
#include "app/RigDialSettings.h"

#include <algorithm>

namespace varkona {

RigDialSettings::RigDialSettings(SettingsStore& store)
    : model(store, "Rig", "HamlibModel", 0),
      port(store, "Rig", "HamlibPort", "localhost:4532"),
      pollMs(store, "Rig", "PollMs", 1000) {}

std::optional<HamlibDialConfig> RigDialSettings::Config() const {
    if (model.Get() <= 0) {
        return std::nullopt;
    }
    // Clamped on reading as well as in Set(), so a stored 50 is handed out as 200.
    return HamlibDialConfig{model.Get(), port.Get(), std::clamp(pollMs.Get(), 200, 10000)};
}

void RigDialSettings::Set(const std::optional<HamlibDialConfig>& config) {
    model = config ? config->model : 0;
    // Without a configuration the port and interval keep their stored values.
    if (config) {
        port = config->port;
        pollMs = std::clamp(config->pollMs, 200, 10000);
    }
}

}  // namespace varkona
