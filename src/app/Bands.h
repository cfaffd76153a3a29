#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/FrequencyMode.h"
#include "base/SettingsStore.h"

namespace varkona {

struct Band {
    std::string name;
    float spectrumStart = 0.0f;  // kilohertz: the radio's dial frequency on this band
    FrequencyMode spectrumOption = FrequencyMode::Tone;  // how audio maps to the radio here
};

// The eleven bands (section "Pages": "Name%i", "Fq%i", "SpectrumOption%i").
class BandTable {
public:
    static constexpr int kBandCount = 11;

    BandTable();  // the default bands, 160m to 2m

    // Reads every band, each missing key taking its default; an "Fq" text
    // without a leading number reads as 0.
    void Load(SettingsStore& store);
    // Writes every band as text ("Fq" as "%0.6f"), all in one file write.
    // Returns whether the file was written.
    bool Save(SettingsStore& store) const;

    // Band i; an index outside 0..10 gives band 0.
    const Band& At(int index) const;
    Band& At(int index);

    static const std::array<Band, kBandCount>& Defaults();

private:
    std::array<Band, kBandCount> bands_;
};

// The band indices the band list shows for a "Fourband" value, in list
// order: all eleven (0), 1 4 6 8 (1), or 1 4 (2).
std::vector<int> BandListIndices(int fourband);
// The band index at a list position; 0 for a position outside the list.
int BandIndexAtPosition(int fourband, int position);
// The list position of a band index; 0 for a band the list does not show.
int BandPositionOfIndex(int fourband, int bandIndex);

// What band apply sets up, for the frame to carry out.
struct BandApplyResult {
    std::vector<std::string> listNames;  // the band list's entries
    int position = 0;                    // the selected entry, also the band code on the lines
    FrequencyMode freqMode = FrequencyMode::Tone;  // the new "FreqMode"
    float spectrumStart = 0.0f;                    // kilohertz, for CI-V
};
BandApplyResult ComputeBandApply(const BandTable& table, int fourband, int bandIndex);

// The band start offset of the scale and seek: the spectrum start when
// freqMode is not Tone, else 0.
float BandStartOffset(const BandTable& table, int bandIndex, FrequencyMode freqMode);

// "Fourband" and "BandIndex" after the band-switch toggles (Ctrl+Alt+4 and
// Ctrl+Alt+2).
struct BandSwitchState {
    int fourband = 0;
    int bandIndex = 4;
};
BandSwitchState ToggleFourBandSwitch(BandSwitchState state);
BandSwitchState ToggleTwoBandSwitch(BandSwitchState state);

// "%0.6f" of a spectrum start, whatever the locale: 7040.5 -> "7040.500000".
std::string FormatBandStart(float kilohertz);

}  // namespace varkona
