#pragma once

#include <string>
#include <string_view>

#include "base/SettingsStore.h"

namespace varkona {

// A persistent text setting, stored in the line-break-safe form of
// EncodeSettingText. Read when made, written back when destroyed and only when
// the file holds something else (or lacks the key). The store must outlive it.
class SettingString {
public:
    SettingString(SettingsStore& store, std::string section, std::string key,
                  std::string_view fallback);
    SettingString(const SettingString&) = delete;
    SettingString& operator=(const SettingString&) = delete;
    ~SettingString();

    const std::string& Get() const { return value; }
    void Set(std::string v) { value = std::move(v); }
    operator const std::string&() const { return value; }
    SettingString& operator=(std::string v) {
        value = std::move(v);
        return *this;
    }

    const std::string& Section() const { return section; }
    const std::string& Key() const { return key; }

    bool WriteBack();

private:
    SettingsStore& store;
    std::string section;
    std::string key;
    std::string value;
};

}  // namespace varkona
