#pragma once

namespace varkona {

// How an audio frequency maps to the radio's: the waterfall scale, the
// seek direction and the sign of the transmit offset follow it. The numbers
// are what the settings file ("View/FreqMode") and the band table
// ("Pages/SpectrumOption<n>") hold: never renumber them.
enum class FrequencyMode : int {
    Tone = 0,           // the scale shows audio frequencies
    UpperSideband = 1,  // radio = band's spectrum start + audio
    LowerSideband = 2,  // radio = band's spectrum start - audio; the display is mirrored
};

// The number a frequency mode is stored as, and the mode a stored number
// means (a number without a name here is kept as it stands).
constexpr int FrequencyModeNumber(FrequencyMode mode) {
    return static_cast<int>(mode);
}
constexpr FrequencyMode FrequencyModeFromNumber(int number) {
    return static_cast<FrequencyMode>(number);
}

}  // namespace varkona
