#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <string>

#include "base/AirText.h"

namespace varkona {

// The views' side of the one character-set rule (base/AirText.h): a byte
// on the air as the character shown, and back; one QChar per byte, so
// positions in a view's text are positions in the bytes.
inline QChar AirToQChar(std::uint8_t byte) {
    return QChar(static_cast<char16_t>(AirCodePoint(byte)));
}

inline std::uint8_t QCharToAir(QChar c) {
    const int byte = AirByte(c.unicode());
    return byte < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(byte);
}

inline std::string QStringToAir(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        out.push_back(static_cast<char>(QCharToAir(c)));
    }
    return out;
}

}  // namespace varkona
