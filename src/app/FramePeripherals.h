#pragma once

#include <optional>

#include "app/Bands.h"

namespace varkona {

struct MainSettings;
class SettingsStore;

// The rig port, external CAT program, macro set and program-link server as
// the main frame drives them through start-up, the timer and shutdown. Each
// step does nothing until its subsystem provides it.
class FramePeripherals {
public:
    virtual ~FramePeripherals() = default;

    // The frame's settings, handed over before any other step.
    virtual void BindSettings(MainSettings& /*settings*/, SettingsStore& /*store*/) {}
    virtual void LoadBandTable() {}
    // Opens the configured serial port or starts the external CAT program.
    virtual void OpenRigPort() {}
    virtual void CreateLinkServer() {}
    // Publishes every item of the link server once the window is up.
    virtual void AdviseAll() {}
    virtual void SetPtt(bool /*on*/) {}
    // Timer: with no transmission in progress, a transmitter still keyed (the
    // port, or the link's "CAT"/"Ptt") is unkeyed. True when it had to.
    virtual bool PttWatchdog(bool /*transmitting*/) { return false; }
    // Band apply: the band code on the port lines and the radio's frequency;
    // says what the window shows. Nothing without a band table.
    virtual std::optional<BandApplyResult> ApplyBand() { return std::nullopt; }
    // The chosen band's spectrum start, kHz (0 without a band table).
    virtual float BandStartKhz() const { return 0.0f; }
    // Timer: forgets the CAT program once its process has ended.
    virtual void CheckCatProgram() {}

    // Shutdown, in this order.
    virtual void TerminateCatProgram() {}
    virtual void DestroyLinkServer() {}
    virtual void CloseRigPort() {}
};

}  // namespace varkona
