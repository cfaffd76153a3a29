#include "modem/codec/VaricodeTable.h"

#include <algorithm>
#include <vector>

namespace varkona {

namespace {

// Standard Varicode for 7-bit ASCII, written as bit strings for legibility.
constexpr const char* kAsciiCodes[128] = {
    "1010101011", "1011011011", "1011101101", "1101110111",  // NUL SOH STX ETX
    "1011101011", "1101011111", "1011101111", "1011111101",  // EOT ENQ ACK BEL
    "1011111111", "11101111",   "11101",      "1101101111",  // BS HT LF VT
    "1011011101", "11111",      "1101110101", "1110101011",  // FF CR SO SI
    "1011110111", "1011110101", "1110101101", "1110101111",  // DLE DC1 DC2 DC3
    "1101011011", "1101101011", "1101101101", "1101010111",  // DC4 NAK SYN ETB
    "1101111011", "1101111101", "1110110111", "1101010101",  // CAN EM SUB ESC
    "1101011101", "1110111011", "1011111011", "1101111111",  // FS GS RS US
    "1",          "111111111",  "101011111",  "111110101",   // space ! " #
    "111011011",  "1011010101", "1010111011", "101111111",   // $ % & '
    "11111011",   "11110111",   "101101111",  "111011111",   // ( ) * +
    "1110101",    "110101",     "1010111",    "110101111",   // , - . /
    "10110111",   "10111101",   "11101101",   "11111111",    // 0 1 2 3
    "101110111",  "101011011",  "101101011",  "110101101",   // 4 5 6 7
    "110101011",  "110110111",  "11110101",   "110111101",   // 8 9 : ;
    "111101101",  "1010101",    "111010111",  "1010101111",  // < = > ?
    "1010111101", "1111101",    "11101011",   "10101101",    // @ A B C
    "10110101",   "1110111",    "11011011",   "11111101",    // D E F G
    "101010101",  "1111111",    "111111101",  "101111101",   // H I J K
    "11010111",   "10111011",   "11011101",   "10101011",    // L M N O
    "11010101",   "111011101",  "10101111",   "1101111",     // P Q R S
    "1101101",    "101010111",  "110110101",  "101011101",   // T U V W
    "101110101",  "101111011",  "1010101101", "111110111",   // X Y Z [
    "111101111",  "111111011",  "1010111111", "101101101",   // \ ] ^ _
    "1011011111", "1011",       "1011111",    "101111",      // ` a b c
    "101101",     "11",         "111101",     "1011011",     // d e f g
    "101011",     "1101",       "111101011",  "10111111",    // h i j k
    "11011",      "111011",     "1111",       "111",         // l m n o
    "111111",     "110111111",  "10101",      "10111",       // p q r s
    "101",        "110111",     "1111011",    "1101011",     // t u v w
    "11011111",   "1011101",    "111010101",  "1010110111",  // x y z {
    "110111011",  "1010110101", "1011010111", "1110110101",  // | } ~ DEL
};

constexpr std::uint16_t FromBits(const char* bits) {
    std::uint16_t v = 0;
    for (; *bits != '\0'; ++bits) {
        v = static_cast<std::uint16_t>(v * 2 + (*bits == '1' ? 1 : 0));
    }
    return v;
}

// A valid code starts and ends with 1 and never holds two 0s in a row.
bool IsValidCode(unsigned v) {
    if ((v & 1U) == 0) {
        return false;
    }
    for (; v > 1; v >>= 1) {
        if ((v & 3U) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

VaricodeTable::Tables VaricodeTable::Make() {
    Tables t;
    for (int c = 0; c < 128; ++c) {
        t.code[c] = FromBits(kAsciiCodes[c]);
    }
    // Increasing numeric value is increasing length first, then value within one length.
    int next = 128;
    for (unsigned v = 1; next < 256 && v < 65536; ++v) {
        if (!IsValidCode(v)) {
            continue;
        }
        if (std::find(t.code.begin(), t.code.begin() + 128, v) != t.code.begin() + 128) {
            continue;
        }
        t.code[next++] = static_cast<std::uint16_t>(v);
    }

    for (int c = 0; c < 256; ++c) {
        const unsigned code = t.code[c];
        if (code < 4094) {
            t.reverse[code / 2] = static_cast<std::uint16_t>(c);
        }
        unsigned reg = code;
        if (reg == 0) {
            reg = 0x8000;
        } else {
            while ((reg & 0x8000U) == 0) {
                reg <<= 1;
            }
        }
        t.encoder[c] = static_cast<std::uint16_t>((reg >> 2) & 0x3FFFU);
    }
    return t;
}

const VaricodeTable::Tables& VaricodeTable::Get() {
    static const Tables tables = Make();
    return tables;
}

void VaricodeTable::Build() {
    (void)Get();
}

std::uint16_t VaricodeTable::Code(int c) {
    return Get().code[static_cast<std::size_t>(c & 0xFF)];
}

std::uint16_t VaricodeTable::Reverse(unsigned index) {
    return index < static_cast<unsigned>(kReverseSize) ? Get().reverse[index] : 0;
}

std::uint16_t VaricodeTable::EncoderLoad(int c) {
    return Get().encoder[static_cast<std::size_t>(c & 0xFF)];
}

}  // namespace varkona
