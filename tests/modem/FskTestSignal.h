#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ModemMode.h"
#include "support/CharacterErrors.h"

namespace varkona::test {

// Audio of one FSK transmission made by the real transmitter: lead-in, preamble, `text`, the
// end code and the postamble. mode: FSK31 or FSK63.
std::vector<std::int16_t> TransmitFsk(ModemMode mode, std::string_view text, double frequency,
                                      int sampleRate = 11025);

// The same signal with its two tones interchanged: sent at the mirror frequency and folded back
// by inverting every other sample.
std::vector<std::int16_t> TransmitFskSwapped(ModemMode mode, std::string_view text,
                                             double frequency, int sampleRate = 11025);

// Scales the signal by `gain` and adds seeded white Gaussian noise for the given SNR, measured
// in a 3 kHz bandwidth against the average power of the scaled signal.
std::vector<std::int16_t> AddNoise(const std::vector<std::int16_t>& signal, double gain,
                                   double snrDb, unsigned seed, int sampleRate = 11025);

}  // namespace varkona::test
