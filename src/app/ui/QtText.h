#pragma once

#include <QString>

#include <string_view>

namespace varkona {

// The program's texts are UTF-8; this is how the window hands them to Qt.
inline QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace varkona
