/*
 * Computes two window tables on first use and returns references to them from then on; the
 * function-local statics are initialised once even if several threads call together. HannAtPhase
 * gets the full period from the quarter table by symmetry.
 */
#include "spectrum/WindowTables.h"

#include <cmath>
#include <numbers>

namespace varkona {

namespace {
// The tables are defined with this value of pi so that they match the
// program's other fixed-point tables bit for bit.
constexpr double kTablePi = 3.1415926535;
}  // namespace

const std::array<double, 16385>& RaisedCosineTable() {
    static const std::array<double, 16385> table = [] {
        std::array<double, 16385> t{};
        for (int k = 0; k <= 16384; ++k) {
            t[k] = (1.0 - std::cos(kTablePi * k / 32768.0)) / 2.0;
        }
        return t;
    }();
    return table;
}

// The phase wraps at 65536 and each quarter folds onto an index of 0 to 16384. Phase 40000 reads 1
// - t[7232], and phase 32768 gives 1 - t[0] = 1, the peak.
double HannAtPhase(unsigned p) {
    const auto& t = RaisedCosineTable();
    p &= 0xFFFFu;
    if (p <= 16384) {
        return t[p];
    }
    if (p <= 32768) {
        return 1.0 - t[32768 - p];
    }
    if (p <= 49152) {
        return 1.0 - t[p - 32768];
    }
    return t[65536 - p];
}

const std::array<double, 2049>& BlackmanNuttallTable() {
    static const std::array<double, 2049> table = [] {
        // Entry 2048 closes the period and matches entry 0, about 0.00036.
        std::array<double, 2049> b{};
        for (int i = 0; i <= 2048; ++i) {
            const double x = 2.0 * std::numbers::pi * i / 2048.0;
            b[i] = 0.3635819 - 0.4891775 * std::cos(x) + 0.1365995 * std::cos(2.0 * x) -
                   0.0106411 * std::cos(3.0 * x);
        }
        return b;
    }();
    return table;
}

}  // namespace varkona
