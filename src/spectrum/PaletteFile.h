#pragma once

#include <filesystem>

#include "spectrum/WaterfallPalette.h"

namespace varkona {

// How reading a palette file ended.
enum class PaletteReadStatus {
    Ok,           // all nine lines read
    CannotOpen,   // the file could not be opened
    MissingLine,  // the file ended before the ninth line
    WrongFormat,  // a line did not give three numbers
};

struct PaletteReadResult {
    PaletteReadStatus status = PaletteReadStatus::Ok;
    int pointsRead = 0;  // points taken before reading stopped
};

// Writes the nine colour points as a palette file (".pal"): nine lines of
// "red;green;blue", each number right-aligned in three characters. False when
// the file cannot be created.
bool WritePaletteFile(const std::filesystem::path& path, const WaterfallPalette::Points& points);

// Reads a palette file into `points`, line by line: a line counts when it
// yields three numbers separated by ';' (each at most three characters after
// optional blanks, in C notation: a leading 0 is octal, 0x hexadecimal), and
// only the low 8 bits of each number are used. Points read before an error
// keep their new values; later ones are left as they were.
PaletteReadResult ReadPaletteFile(const std::filesystem::path& path,
                                  WaterfallPalette::Points& points);

// Parses one palette line into a colour integer (red + 256 green + 65536 blue);
// false when it does not give three numbers.
bool ParsePaletteLine(const char* line, int& colour);

}  // namespace varkona
