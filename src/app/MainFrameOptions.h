#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "app/MainSettings.h"
#include "rig/HamlibDial.h"

namespace varkona {

// How a MainFrameLogic is made (its own header, so the window's header needs
// no more of the frame than this).
struct MainFrameOptions {
    // The settings file; empty: the user's "Varkona.ini" (SettingsStore::DefaultPath()).
    std::filesystem::path settingsFile;
    // Keep the settings in memory only: nothing is read or written (the
    // command-line tool, which must not disturb the operator's settings).
    bool transientSettings = false;
    SystemColours colours;
    // Where relative receive-log names live; empty: varkona::DataDir().
    std::filesystem::path dataDir;
    // Ticks follow the audio: one main-timer tick per 300 ms of captured
    // samples, run after the capture block that completes it. For the
    // command-line tool and tests; the window drives Tick() from a timer.
    bool audioClock = false;
    // Skip the short settling waits around push-to-talk (simulated runs).
    bool skipWaits = false;
    // Changes the settings just read, before anything uses them (command-line
    // options, tests).
    std::function<void(MainSettings&)> adjustSettings;
    // The radio whose dial is read, in place of the "Rig" settings (the
    // command line's --rig-model and --rig-port).
    std::optional<HamlibDialConfig> rig;
    // A dial frequency in Hz given by hand (--dial): it stands in for the
    // band's and the radio's.
    std::optional<double> dialHz;
};

}  // namespace varkona
