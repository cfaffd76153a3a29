#pragma once

#include <concepts>
#include <string>

#include "base/SettingsStore.h"

namespace varkona {

// A persistent on/off setting. The file holds it as "1" or "0"; any stored
// integer other than 0 reads as on, so a hand-edited "2" or "-1" means on, and
// text without leading digits means off (the integer rule of ReadInt). It is
// read when made and written back when destroyed, and then only when the
// stored text means something else (or the key is absent): a file holding "2"
// keeps it until the value is switched off. The store must outlive it.
class SettingBool {
public:
    SettingBool(SettingsStore& store, std::string section, std::string key, bool fallback);
    SettingBool(const SettingBool&) = delete;
    SettingBool& operator=(const SettingBool&) = delete;
    ~SettingBool();

    bool Get() const { return value; }
    void Set(bool v) { value = v; }
    operator bool() const { return value; }
    SettingBool& operator=(bool v) {
        value = v;
        return *this;
    }
    // Numbers are not on/off values: `= 1` or `== 1` is a mistake to spell out.
    template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>) SettingBool& operator=(T) = delete;
    template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool>) bool operator==(T) const = delete;

    const std::string& Section() const { return section; }
    const std::string& Key() const { return key; }

    // Compare-then-write now; false only when a needed write failed.
    bool WriteBack();

private:
    SettingsStore& store;
    std::string section;
    std::string key;
    bool value;
};

}  // namespace varkona
