/*
 * Finds kamrig's settings file and moves the settings between the struct and the file's "Rig"
 * section.
 */
#include "KamrigSettings.h"

#include <cstdlib>

#include "base/AppPaths.h"
#include "base/SettingsStore.h"

namespace varkona::kamrig {

std::filesystem::path KamrigSettings::DefaultPath() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("KAMRIG_CONFIG"); env != nullptr && *env != '\0') {
        return env;
    }
    if (auto dir = ConfigDir()) {
        return *dir / "kamrig.ini";
    }
    // With neither the variable nor a configuration folder, the caller gets an empty path.
    return {};
}

KamrigSettings KamrigSettings::Load(const std::filesystem::path& file) {
    SettingsStore store(file);
    KamrigSettings s;
    // The struct's initial values go in as the fallbacks, so the defaults live only in the header.
    s.model = store.ReadInt("Rig", "Model", s.model);
    s.device = store.ReadString("Rig", "Device", s.device);
    s.speed = store.ReadInt("Rig", "Speed", s.speed);
    s.pttType = store.ReadString("Rig", "PttType", s.pttType);
    return s;
}

bool KamrigSettings::Save(const std::filesystem::path& file) const {
    SettingsStore store(file);
    SettingsStore::Batch batch(store);
    store.WriteInt("Rig", "Model", model);
    store.WriteString("Rig", "Device", device);
    store.WriteInt("Rig", "Speed", speed);
    store.WriteString("Rig", "PttType", pttType);
    // The writes above are not checked one by one; the batch's result is the only one reported.
    return batch.Finish();
}

}  // namespace varkona::kamrig
