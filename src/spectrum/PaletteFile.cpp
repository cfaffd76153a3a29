/*
 * Converts nine colour integers, red in the lowest byte, to text lines and back. ReadPaletteFile
 * passes each line to ParsePaletteLine and stores the colour at once, so a failure leaves the
 * earlier points changed.
 */
#include "spectrum/PaletteFile.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace varkona {

bool ParsePaletteLine(const char* line, int& colour) {
    int r = 0;
    int g = 0;
    int b = 0;
    // The same reading the files have always had: at most three characters
    // per number, octal and hexadecimal prefixes honoured.
    if (std::sscanf(line, "%3i;%3i;%3i", &r, &g, &b) != 3) {
        return false;
    }
    // "255;128;0" gives 255 + 128 * 256 = 33023; 300 wraps to 44.
    colour = (r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16);
    return true;
}

bool WritePaletteFile(const std::filesystem::path& path, const WaterfallPalette::Points& points) {
    std::string text;
    for (const int c : points) {
        char line[32];
        // Padding with blanks matters: a zero-padded 010 would be read back as octal 8.
        std::snprintf(line, sizeof line, "%3i;%3i;%3i\n", c & 0xff, (c >> 8) & 0xff,
                      (c >> 16) & 0xff);
        text += line;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out << text;
    // Closing flushes the buffer, so a write that fails late still shows in the stream's state.
    out.close();
    return static_cast<bool>(out);
}

PaletteReadResult ReadPaletteFile(const std::filesystem::path& path,
                                  WaterfallPalette::Points& points) {
    PaletteReadResult result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.status = PaletteReadStatus::CannotOpen;
        return result;
    }
    // Lines after the ninth are ignored.
    for (int& point : points) {
        std::string line;
        if (!std::getline(in, line)) {
            result.status = PaletteReadStatus::MissingLine;
            return result;
        }
        int colour = 0;
        if (!ParsePaletteLine(line.c_str(), colour)) {
            result.status = PaletteReadStatus::WrongFormat;
            return result;
        }
        point = colour;
        ++result.pointsRead;
    }
    return result;
}

}  // namespace varkona
