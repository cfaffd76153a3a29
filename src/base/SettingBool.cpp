/*
 * Loads an on/off setting when constructed and compares it with the store before writing it back.
 * With an empty section or key the value lives in memory only, and WriteBack reports success.
 */
#include "base/SettingBool.h"

#include <utility>

namespace varkona {

SettingBool::SettingBool(SettingsStore& s, std::string sec, std::string k, bool fallback)
    : store(s), section(std::move(sec)), key(std::move(k)), value(fallback) {
    if (!section.empty() && !key.empty()) {
        value = store.ReadBool(section, key, fallback);
    }
}

SettingBool::~SettingBool() {
    WriteBack();
}

bool SettingBool::WriteBack() {
    if (section.empty() || key.empty()) {
        return true;
    }
    const auto stored = store.ReadRaw(section, key);
    if (stored && SettingsStore::ParseBool(*stored) == value) {
        return true;
    }
    return store.WriteBool(section, key, value);
}

}  // namespace varkona
