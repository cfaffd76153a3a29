/*
 * Loads an integer when constructed and writes it back from the destructor or on request. An empty
 * section or key keeps it out of the store.
 */
#include "base/SettingInt.h"

#include <utility>

namespace varkona {

SettingInt::SettingInt(SettingsStore& s, std::string sec, std::string k, std::int32_t fallback)
    : store(s), section(std::move(sec)), key(std::move(k)), value(fallback) {
    if (!section.empty() && !key.empty()) {
        value = store.ReadInt(section, key, fallback);
    }
}

SettingInt::~SettingInt() {
    WriteBack();
}

bool SettingInt::WriteBack() {
    if (section.empty() || key.empty()) {
        return true;
    }
    const auto stored = store.ReadRaw(section, key);
    // Numbers are compared, not texts, so a stored "007" stays while the value is 7.
    if (stored && SettingsStore::ParseInt(*stored) == value) {
        return true;
    }
    return store.WriteInt(section, key, value);
}

}  // namespace varkona
