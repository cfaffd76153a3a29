#pragma once

#include <vector>

namespace varkona {

// The amateur band (lowest and highest kHz, every region's allocation
// together) that holds khz; false when none does.
bool AmateurBandAt(double khz, double& lowKhz, double& highKhz);

// Whether a dial frequency lies on one of the operator's bands: inside the
// amateur band that holds one of bandStartsKhz (the band table's dial
// frequencies). A band start outside every amateur band admits only itself
// (to the tenth of a kHz the link's "Khz" item carries). NaN, infinities,
// zero and negative frequencies never do.
bool KhzWithinBands(double khz, const std::vector<float>& bandStartsKhz);

}  // namespace varkona
