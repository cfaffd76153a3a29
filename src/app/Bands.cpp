/*
 * Keeps the band table and works out what choosing a band means for the band list, the frequency
 * mode and the scale. A band has two numbers that must not be mixed: its index in the table, 0 to
 * 10, and its position in the list shown, which depends on the "Fourband" value. Only Load and
 * Save touch the settings store. The other functions compute from their arguments and return a
 * result that the caller has to apply.
 */
#include "app/Bands.h"

#include <algorithm>
#include <charconv>

#include "base/SettingReal.h"

namespace varkona {

namespace {

constexpr const char* kSection = "Pages";

std::string Key(const char* stem, int i) {
    return stem + std::to_string(i);
}

}  // namespace

const std::array<Band, BandTable::kBandCount>& BandTable::Defaults() {
    // The order is part of the file format and of BandListIndices: index 4 is both the key "Fq4"
    // and the 20m entry of the short lists. Inserting or moving a row would shift stored bands and
    // change those lists.
    static const std::array<Band, kBandCount> kDefaults = {{
        {"160m", 1838.0f, FrequencyMode::Tone},
        {"80m", 3580.0f, FrequencyMode::Tone},
        {"40m", 7070.0f, FrequencyMode::Tone},
        {"30m", 10139.0f, FrequencyMode::Tone},
        {"20m", 14070.0f, FrequencyMode::Tone},
        {"17m", 18109.0f, FrequencyMode::Tone},
        {"15m", 21070.0f, FrequencyMode::Tone},
        {"12m", 24919.0f, FrequencyMode::Tone},
        {"10m", 28120.0f, FrequencyMode::Tone},
        {"6m", 50000.0f, FrequencyMode::Tone},
        {"2m", 144000.0f, FrequencyMode::Tone},
    }};
    return kDefaults;
}

BandTable::BandTable() : bands_(Defaults()) {}

void BandTable::Load(SettingsStore& store) {
    for (int i = 0; i < kBandCount; ++i) {
        const Band& def = Defaults()[static_cast<std::size_t>(i)];
        Band& band = bands_[static_cast<std::size_t>(i)];
        band.name = store.ReadString(kSection, Key("Name", i), def.name);
        // Read raw so that a missing key, which takes the default, can be told from a key whose
        // text holds no number, which becomes 0.
        const auto fq = store.ReadRaw(kSection, Key("Fq", i));
        band.spectrumStart =
            fq ? static_cast<float>(SettingReal::ParseLeading(*fq)) : def.spectrumStart;
        // A missing key falls back to mode number 0, not to the option in Defaults(), so changing
        // that option there has no effect here.
        band.spectrumOption =
            FrequencyModeFromNumber(store.ReadInt(kSection, Key("SpectrumOption", i), 0));
    }
}

bool BandTable::Save(SettingsStore& store) const {
    // The batch gathers the 33 writes. Their own results are not looked at; success is what
    // Finish() reports.
    SettingsStore::Batch batch(store);
    for (int i = 0; i < kBandCount; ++i) {
        const Band& band = bands_[static_cast<std::size_t>(i)];
        store.WriteString(kSection, Key("Name", i), band.name);
        store.WriteString(kSection, Key("Fq", i), FormatBandStart(band.spectrumStart));
        store.WriteString(kSection, Key("SpectrumOption", i),
                          std::to_string(FrequencyModeNumber(band.spectrumOption)));
    }
    return batch.Finish();
}

const Band& BandTable::At(int index) const {
    return bands_[static_cast<std::size_t>(index >= 0 && index < kBandCount ? index : 0)];
}

Band& BandTable::At(int index) {
    return bands_[static_cast<std::size_t>(index >= 0 && index < kBandCount ? index : 0)];
}

// Any value other than 1 or 2 gives the full list, so the result is never empty. Entries are table
// indices: 1, 4, 6 and 8 are 80m, 20m, 15m and 10m in the defaults.
std::vector<int> BandListIndices(int fourband) {
    switch (fourband) {
        case 1:
            return {1, 4, 6, 8};
        case 2:
            return {1, 4};
        default:
            return {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
}

int BandIndexAtPosition(int fourband, int position) {
    const auto list = BandListIndices(fourband);
    if (position < 0 || position >= static_cast<int>(list.size())) {
        return 0;
    }
    return list[static_cast<std::size_t>(position)];
}

int BandPositionOfIndex(int fourband, int bandIndex) {
    const auto list = BandListIndices(fourband);
    const auto it = std::find(list.begin(), list.end(), bandIndex);
    // With "Fourband" 1, band 6 is at position 2. With 2 it is not listed and gives 0, which is
    // also the true position of band 1, so the result alone does not tell whether the band was
    // found.
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

BandApplyResult ComputeBandApply(const BandTable& table, int fourband, int bandIndex) {
    BandApplyResult result;
    for (int index : BandListIndices(fourband)) {
        result.listNames.push_back(table.At(index).name);
    }
    // The position depends on the list, while mode and start come straight from the band index.
    // They describe the same band only if the list contains that index, which the two toggles
    // below see to when they switch to a short list.
    result.position = BandPositionOfIndex(fourband, bandIndex);
    result.freqMode = table.At(bandIndex).spectrumOption;
    result.spectrumStart = table.At(bandIndex).spectrumStart;
    return result;
}

// The same positive start is returned for both sideband modes; whether audio is added or
// subtracted is left to the caller.
float BandStartOffset(const BandTable& table, int bandIndex, FrequencyMode freqMode) {
    return freqMode != FrequencyMode::Tone ? table.At(bandIndex).spectrumStart : 0.0f;
}

BandSwitchState ToggleFourBandSwitch(BandSwitchState state) {
    // Coming from the two-band list (2) this goes to 1, not to 0; only a second toggle returns to
    // the full list.
    state.fourband = state.fourband == 1 ? 0 : 1;
    if (state.fourband == 1) {
        const auto list = BandListIndices(1);
        if (std::find(list.begin(), list.end(), state.bandIndex) == list.end()) {
            // A band missing from the short list is replaced by 20m: index 5 becomes 4, while 6
            // stays. Going back to the full list keeps the index, as every band is in it.
            state.bandIndex = 4;
        }
    }
    return state;
}

BandSwitchState ToggleTwoBandSwitch(BandSwitchState state) {
    state.fourband = state.fourband == 2 ? 0 : 2;
    if (state.fourband == 2 && state.bandIndex != 1 && state.bandIndex != 4) {
        state.bandIndex = 4;
    }
    return state;
}

std::string FormatBandStart(float kilohertz) {
    // Large enough for any float: the greatest has 39 digits before the point, so with sign, point
    // and six decimals it needs 47 characters. to_chars adds no terminating zero, hence the string
    // is built from the end pointer.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(kilohertz),
                                 std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
        return "0.000000";
    }
    return std::string(buf, r.ptr);
}

}  // namespace varkona
