/*
 * Keeps a text setting decoded in memory and encoded in the store. WriteBack encodes the value
 * first and compares that form with the stored text.
 */
#include "base/SettingString.h"

#include <utility>

#include "base/SettingText.h"

namespace varkona {

SettingString::SettingString(SettingsStore& s, std::string sec, std::string k,
                             std::string_view fallback)
    : store(s), section(std::move(sec)), key(std::move(k)) {
    if (section.empty() || key.empty()) {
        value = std::string(fallback);
        return;
    }
    const auto stored = store.ReadRaw(section, key);
    // The fallback is decoded too, so "<CR>" in it becomes a carriage return; without a section or
    // key it is taken literally.
    value = stored ? DecodeSettingText(*stored) : DecodeSettingText(fallback);
}

SettingString::~SettingString() {
    WriteBack();
}

bool SettingString::WriteBack() {
    if (section.empty() || key.empty()) {
        return true;
    }
    const std::string encoded = EncodeSettingText(value);
    const auto stored = store.ReadRaw(section, key);
    if (stored && *stored == encoded) {
        return true;
    }
    return store.WriteString(section, key, encoded);
}

}  // namespace varkona
