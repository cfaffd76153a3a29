#pragma once

#include <string>

#include "base/SettingsStore.h"

namespace varkona {

// A persistent real setting held as a float. The file holds it as decimal text
// in the shortest "%g" form with six significant digits ("1234.57"), always
// with a full stop, whatever the locale. Read when made (a leading number, the
// rest ignored, 0 when there is none), written back when destroyed and only
// when the file holds other text. The store must outlive it.
class SettingReal {
public:
    SettingReal(SettingsStore& store, std::string section, std::string key, double fallback);
    SettingReal(const SettingReal&) = delete;
    SettingReal& operator=(const SettingReal&) = delete;
    ~SettingReal();

    float Get() const { return value; }
    void Set(float v) { value = v; }
    operator float() const { return value; }
    SettingReal& operator=(float v) {
        value = v;
        return *this;
    }

    const std::string& Section() const { return section; }
    const std::string& Key() const { return key; }

    bool WriteBack();

    // "%g" with six significant digits, locale-independent.
    static std::string Format(double v);
    // The leading decimal number of `text` (after blanks), 0 when there is none.
    static double ParseLeading(std::string_view text);

private:
    SettingsStore& store;
    std::string section;
    std::string key;
    float value;
};

}  // namespace varkona
