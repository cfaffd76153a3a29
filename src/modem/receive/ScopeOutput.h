#pragma once

#include <cstdint>

namespace varkona {

// Receives one phase-scope point per symbol (or per bit for the FSK receivers).
class ScopeOutput {
public:
    virtual ~ScopeOutput() = default;

    // channel: 0 = A, 1 = B. value: phase difference as a 32-bit angle (2^32 per turn) or, for
    // FSK, a frequency value. magnitude: signal magnitude on the scope's scale.
    virtual void ScopeValue(int channel, std::int32_t value, std::int32_t magnitude) = 0;
};

}  // namespace varkona
