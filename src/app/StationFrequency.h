#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/FrequencyMode.h"
#include "rig/HamlibDial.h"

namespace varkona {

// Where the station's dial frequency comes from.
enum class DialSource {
    Band,   // the chosen band's dial (no rig read)
    Fixed,  // a dial given by hand (the command line's --dial for recordings)
    Rig,    // the radio, read through Hamlib
};

// The station's real frequency: the dial (from the radio through Hamlib, a
// dial given by hand, or else the chosen band's) and the sideband, and from
// them the RF frequency of every audio frequency: dial + audio in upper
// sideband, dial - audio in lower. Everything that shows, logs or sends an RF
// frequency asks here.
//
// Without a radio the band's dial and the frequency mode the operator chose
// stand (the "Tone" mode counts as upper sideband, as data modes are run).
// A radio that cannot be read is "no rig" until it answers again; meanwhile
// its last dial is used (or the band's before the first reading).
class StationFrequency {
public:
    // The band's dial in kHz (0: unknown) and the chosen frequency mode.
    struct BandDial {
        double khz = 0.0;
        FrequencyMode mode = FrequencyMode::Tone;
    };
    using BandDialFn = std::function<BandDial()>;

    explicit StationFrequency(BandDialFn bandDial = {});
    ~StationFrequency();
    StationFrequency(const StationFrequency&) = delete;
    StationFrequency& operator=(const StationFrequency&) = delete;

    // Reads the radio through Hamlib from now on (its reader starts at once
    // on its own thread); nothing stops reading it.
    void UseRig(std::optional<HamlibDialConfig> config);
    // A dial given by hand, in Hz, upper or lower sideband; nothing returns to
    // the band's (or the radio's).
    void SetFixedDial(std::optional<double> hz, Sideband sideband = Sideband::Upper);

    // Takes the radio's latest reading; true when what is shown changed
    // (call from the timer step; costs a mutex and a copy).
    bool Poll();

    DialSource Source() const;
    const std::optional<HamlibDialConfig>& RigConfig() const { return rigConfig_; }
    // The radio answered its last reading.
    bool RigConnected() const { return reading_.connected; }
    // Hamlib's mode name of the radio ("USB", ...); empty without a radio.
    const std::string& RigMode() const { return reading_.mode; }
    // Why the radio could not be read (while "no rig").
    const std::string& RigError() const { return reading_.error; }

    // The dial frequency, Hz (0: none known).
    double DialHz() const;
    Sideband CurrentSideband() const;
    // True when the dial comes from the radio or by hand, or the operator's
    // frequency mode is a sideband: then the RF frequency is worth showing
    // beside the audio one.
    bool ShowsRf() const;
    // The RF frequency of audio frequency `audioHz`, Hz; nothing without a dial.
    std::optional<double> RfHz(double audioHz) const;
    // The same in kHz, 0 without a dial.
    double RfKhz(double audioHz) const;

    // What the status bar says of the radio: empty without one, "no rig"
    // while it cannot be read, else "14070.000 kHz USB".
    std::string StatusText() const;
    // The status bar's station text for the channel at `audioHz`: its RF
    // frequency in kHz when worth showing, then the radio's state:
    // "14071.000 kHz · rig 14070.000 kHz USB", "14071.000 kHz · no rig".
    std::string StatusLine(double audioHz) const;
    // Rises with every change of what Poll() reports.
    std::uint64_t Generation() const { return generation_; }

private:
    BandDialFn bandDial_;
    std::optional<HamlibDialConfig> rigConfig_;
    std::unique_ptr<HamlibDial> rig_;
    HamlibDialReading reading_;
    std::optional<double> fixedHz_;
    Sideband fixedSideband_ = Sideband::Upper;
    std::uint64_t generation_ = 0;
};

}  // namespace varkona
