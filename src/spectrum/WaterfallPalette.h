#pragma once

#include <array>
#include <cstdint>

namespace varkona {

// The waterfall's colour table: 200 gradient entries between nine colour points,
// then five fixed colours.
class WaterfallPalette {
public:
    static constexpr int kSize = 205;
    static constexpr int kGradient = 200;
    static constexpr int kPoints = 9;
    // The fixed entries.
    static constexpr int kRed = 200;
    static constexpr int kDarkRed = 201;
    static constexpr int kGreen = 202;
    static constexpr int kDarkGreen = 203;
    static constexpr int kBookmark = 204;

    using Points = std::array<int, kPoints>;  // red + 256 * green + 65536 * blue

    // Black through dark and bright blue, cyan and green to yellow, orange and
    // white: the first fifth, where the automatic level draws the noise floor,
    // stays dark, and the steps just above it brighten quickly.
    static Points DefaultPoints();
    // Black through blue, grey, olive and pale yellow to yellow and orange-red:
    // the older colours, kept for operators who prefer them.
    static Points ClassicPoints();

    WaterfallPalette() { Build(DefaultPoints()); }
    explicit WaterfallPalette(const Points& points) { Build(points); }

    // Recomputes every entry from nine colour points.
    void Build(const Points& points);

    const Points& points() const { return points_; }
    // Entry i as 0xffRRGGBB, ready for a 32-bit image.
    std::uint32_t Argb(int i) const { return argb_[static_cast<std::size_t>(i)]; }
    const std::array<std::uint32_t, kSize>& entries() const { return argb_; }

private:
    Points points_{};
    std::array<std::uint32_t, kSize> argb_{};
};

// 0xffRRGGBB from a colour integer red + 256 * green + 65536 * blue.
constexpr std::uint32_t ArgbFromColourInt(int c) {
    const auto u = static_cast<std::uint32_t>(c);
    return 0xff000000u | ((u & 0xffu) << 16) | (u & 0xff00u) | ((u >> 16) & 0xffu);
}

}  // namespace varkona
