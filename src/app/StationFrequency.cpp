/*
 * Works out the station's RF frequency from a dial and a sideband, taken from the first source
 * that has them: a dial set by hand, the radio's reading, then the band callback. Poll() copies
 * the radio's latest reading into this object and the other methods work from that copy, so a new
 * reading counts only after Poll(). The band callback is asked anew each time.
 */
#include "app/StationFrequency.h"

#include <charconv>

namespace varkona {

namespace {

// The number does not depend on the locale: 14070000 Hz gives "14070.000 kHz" everywhere.
std::string Khz(double hz) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, hz / 1000.0, std::chars_format::fixed, 3);
    return std::string(buf, r.ptr) + " kHz";
}

}  // namespace

StationFrequency::StationFrequency(BandDialFn bandDial) : bandDial_(std::move(bandDial)) {}

StationFrequency::~StationFrequency() = default;

void StationFrequency::UseRig(std::optional<HamlibDialConfig> config) {
    // The old reader goes before the new one is made, and its reading is cleared below so that no
    // dial or serial of the former radio carries over.
    rig_.reset();
    rigConfig_ = std::move(config);
    reading_ = {};
    if (rigConfig_) {
        rig_ = std::make_unique<HamlibDial>(*rigConfig_);
        // Until the first reading the radio is not known to be there.
        reading_.error = "not read yet";
    }
    ++generation_;
}

void StationFrequency::SetFixedDial(std::optional<double> hz, Sideband sideband) {
    fixedHz_ = hz;
    fixedSideband_ = sideband;
    ++generation_;
}

bool StationFrequency::Poll() {
    if (rig_ == nullptr) {
        return false;
    }
    HamlibDialReading r = rig_->Latest();
    // The same serial means no new reading since the last one taken.
    if (r.serial == reading_.serial) {
        return false;
    }
    if (!r.connected && r.dialHz == 0.0) {
        r.dialHz = reading_.dialHz;  // keep the last dial known while the radio is away
    }
    reading_ = std::move(r);
    ++generation_;
    return true;
}

DialSource StationFrequency::Source() const {
    if (fixedHz_) {
        return DialSource::Fixed;
    }
    return rig_ != nullptr ? DialSource::Rig : DialSource::Band;
}

double StationFrequency::DialHz() const {
    if (fixedHz_) {
        return *fixedHz_;
    }
    if (rig_ != nullptr && reading_.dialHz > 0.0) {
        return reading_.dialHz;
    }
    return bandDial_ ? bandDial_().khz * 1000.0 : 0.0;
}

// Follows the same order of sources as DialHz(), so that dial and sideband belong together.
Sideband StationFrequency::CurrentSideband() const {
    if (fixedHz_) {
        return fixedSideband_;
    }
    if (rig_ != nullptr && reading_.dialHz > 0.0) {
        return reading_.sideband;
    }
    const FrequencyMode mode = bandDial_ ? bandDial_().mode : FrequencyMode::Tone;
    return mode == FrequencyMode::LowerSideband ? Sideband::Lower : Sideband::Upper;
}

bool StationFrequency::ShowsRf() const {
    if (DialHz() <= 0.0) {
        return false;
    }
    // A radio counts here even before its first reading, while DialHz() still gives the band's
    // dial.
    if (Source() != DialSource::Band) {
        return true;
    }
    const FrequencyMode mode = bandDial_ ? bandDial_().mode : FrequencyMode::Tone;
    return mode == FrequencyMode::UpperSideband || mode == FrequencyMode::LowerSideband;
}

std::optional<double> StationFrequency::RfHz(double audioHz) const {
    const double dial = DialHz();
    if (dial <= 0.0) {
        return std::nullopt;
    }
    // With a 14070000 Hz dial and 1000 Hz audio, upper sideband gives 14071000 and lower 14069000.
    return CurrentSideband() == Sideband::Lower ? dial - audioHz : dial + audioHz;
}

double StationFrequency::RfKhz(double audioHz) const {
    const auto hz = RfHz(audioHz);
    return hz ? *hz / 1000.0 : 0.0;
}

std::string StationFrequency::StatusText() const {
    if (rig_ == nullptr) {
        return {};
    }
    if (!reading_.connected) {
        return "no rig";
    }
    std::string text = Khz(reading_.dialHz);
    if (!reading_.mode.empty()) {
        text += " " + reading_.mode;
    }
    return text;
}

}  // namespace varkona

namespace varkona {

std::string StationFrequency::StatusLine(double audioHz) const {
    std::string line;
    if (ShowsRf()) {
        if (const auto rf = RfHz(audioHz)) {
            line = Khz(*rf);
        }
    }
    const std::string rig = StatusText();
    if (!rig.empty()) {
        if (!line.empty()) {
            line += " \u00b7 ";
        }
        // Compares with the exact text StatusText() returns, so the two must change together.
        line += rig == "no rig" ? rig : "rig " + rig;
    }
    return line;
}

}  // namespace varkona
