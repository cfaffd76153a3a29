#include "modem/dsp/SineTable.h"

#include <cmath>

namespace varkona {

namespace {

std::array<std::int32_t, SineTable::kSize> MakeSine() {
    // The ten-decimal pi is part of the table's definition: the transmitter and receivers of
    // every build must agree on these exact values.
    constexpr double kPi = 3.1415926535;
    std::array<std::int32_t, SineTable::kSize> s{};
    for (int i = 0; i < SineTable::kSize; ++i) {
        s[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::trunc(std::sin(i * kPi / 32768.0) * 32767.0));
    }
    return s;
}

}  // namespace

const std::array<std::int32_t, SineTable::kSize>& SineTable::Table() {
    static const std::array<std::int32_t, kSize> table = MakeSine();
    return table;
}

}  // namespace varkona
