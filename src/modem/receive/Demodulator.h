#pragma once

#include <cstddef>
#include <cstdint>

#include "modem/receive/SymbolOutput.h"

namespace varkona {

// Turns one channel's audio into symbols or bits for a SymbolOutput.
class Demodulator {
public:
    virtual ~Demodulator() = default;

    // Demodulates count signed 16-bit samples at the current sample rate.
    virtual void ProcessSamples(const std::int16_t* samples, std::size_t count) = 0;
    // Tunes to an audio frequency in Hz.
    virtual void SetFrequency(double hz) = 0;
    // Sample rate in Hz (7000..12000 in practice); recomputes everything derived from it.
    virtual void SetSampleRate(int hz) = 0;
    // Symbol rate in baud (31.25 or 62.5).
    virtual void SetBaud(double baud) = 0;
    // Clears the filters and resets the attached output.
    virtual void ResetFilters() = 0;

    // Where symbols go; may be null (they are dropped).
    void SetOutput(SymbolOutput* output) { output_ = output; }
    SymbolOutput* Output() const { return output_; }

protected:
    SymbolOutput* output_ = nullptr;
};

}  // namespace varkona
