/*
 * Builds the waterfall's 205-colour table from nine colour points. Build interpolates red, green
 * and blue separately over eight segments of 25 entries, then writes the five fixed colours behind
 * them. Points carry red in the low byte and table entries carry it in bits 16 to 23, so red and
 * blue swap places on the way.
 */
#include "spectrum/WaterfallPalette.h"

namespace varkona {

namespace {

constexpr int Rgb(int r, int g, int b) {
    return r + 256 * g + 65536 * b;
}

constexpr std::uint32_t PackArgb(int r, int g, int b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

}  // namespace

WaterfallPalette::Points WaterfallPalette::DefaultPoints() {
    return {Rgb(0, 0, 0),     Rgb(0, 0, 40),    Rgb(0, 12, 80),
            Rgb(0, 50, 150),  Rgb(0, 170, 225), Rgb(110, 235, 110),
            Rgb(255, 255, 0), Rgb(255, 140, 0), Rgb(255, 255, 255)};
}

WaterfallPalette::Points WaterfallPalette::ClassicPoints() {
    return {Rgb(0, 0, 0),       Rgb(0, 0, 64),     Rgb(0, 0, 128),
            Rgb(0, 0, 217),     Rgb(150, 147, 92), Rgb(183, 186, 46),
            Rgb(225, 228, 107), Rgb(255, 255, 0),  Rgb(255, 51, 0)};
}

void WaterfallPalette::Build(const Points& points) {
    points_ = points;
    for (int i = 0; i < kGradient; ++i) {
        // Entry 30 gives s = 1 and t = 5, so with the default points its blue is 40 + 5 * 40 / 25
        // = 48. Entry 199 gives s = 7, which keeps s + 1 within the nine points.
        const int s = i / 25;
        const int t = i % 25;
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int from = (points[static_cast<std::size_t>(s)] >> (8 * k)) & 0xff;
            const int to = (points[static_cast<std::size_t>(s + 1)] >> (8 * k)) & 0xff;
            c[k] = from + t * (to - from) / 25;  // C++ division truncates toward zero
        }
        argb_[static_cast<std::size_t>(i)] = PackArgb(c[0], c[1], c[2]);
    }
    argb_[kRed] = PackArgb(255, 0, 0);
    argb_[kDarkRed] = PackArgb(128, 0, 0);
    argb_[kGreen] = PackArgb(0, 255, 0);
    argb_[kDarkGreen] = PackArgb(0, 128, 0);
    argb_[kBookmark] = PackArgb(168, 40, 40);
}

}  // namespace varkona
