/*
 * Looks a frequency up in a fixed table of band edges and checks whether a dial frequency falls on
 * bands given by their start frequencies. The second check runs each start through the first, so
 * one start stands for the whole band around it.
 */
#include "rig/AmateurBands.h"

#include <cmath>

namespace varkona {

namespace {

struct Edges {
    double low;
    double high;
};

// kHz, from 2200 m to 23 cm.
constexpr Edges kBands[] = {
    {135.7, 137.8},       {472.0, 479.0},       {1800.0, 2000.0},       {3500.0, 4000.0},
    {5250.0, 5450.0},     {7000.0, 7300.0},     {10100.0, 10150.0},     {14000.0, 14350.0},
    {18068.0, 18168.0},   {21000.0, 21450.0},   {24890.0, 24990.0},     {28000.0, 29700.0},
    {50000.0, 54000.0},   {70000.0, 70500.0},   {144000.0, 148000.0},   {219000.0, 225000.0},
    {420000.0, 450000.0}, {902000.0, 928000.0}, {1240000.0, 1300000.0},
};

}  // namespace

bool AmateurBandAt(double khz, double& lowKhz, double& highKhz) {
    // Both edges count as inside. The outputs are written only on a match and otherwise keep the
    // caller's values.
    for (const Edges& band : kBands) {
        if (khz >= band.low && khz <= band.high) {
            lowKhz = band.low;
            highKhz = band.high;
            return true;
        }
    }
    return false;
}

bool KhzWithinBands(double khz, const std::vector<float>& bandStartsKhz) {
    if (!std::isfinite(khz) || khz <= 0.0) {
        return false;
    }
    for (const float start : bandStartsKhz) {
        const double s = start;
        if (!std::isfinite(s) || s <= 0.0) {
            continue;
        }
        double low = 0.0;
        double high = 0.0;
        // A start of 14070 admits 14000 to 14350, so 14200 passes. A start of 13500 lies in no
        // band, so 13500.04 passes and 13500.1 does not.
        if (AmateurBandAt(s, low, high) ? (khz >= low && khz <= high)
                                        : std::fabs(khz - s) <= 0.05) {
            return true;
        }
    }
    return false;
}

}  // namespace varkona
