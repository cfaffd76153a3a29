#pragma once

#include <cstdint>
#include <string>

#include "base/SettingsStore.h"

namespace varkona {

// A persistent integer setting. It reads its value from the store when it is
// made and writes it back when it is destroyed, and then only when the file
// does not already hold that value (or lacks the key). The store must outlive it.
class SettingInt {
public:
    SettingInt(SettingsStore& store, std::string section, std::string key, std::int32_t fallback);
    SettingInt(const SettingInt&) = delete;
    SettingInt& operator=(const SettingInt&) = delete;
    ~SettingInt();

    std::int32_t Get() const { return value; }
    void Set(std::int32_t v) { value = v; }
    operator std::int32_t() const { return value; }
    SettingInt& operator=(std::int32_t v) {
        value = v;
        return *this;
    }

    const std::string& Section() const { return section; }
    const std::string& Key() const { return key; }

    // Compare-then-write now; false only when a needed write failed.
    bool WriteBack();

private:
    SettingsStore& store;
    std::string section;
    std::string key;
    std::int32_t value;
};

}  // namespace varkona
