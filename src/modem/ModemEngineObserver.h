#pragma once

#include "base/ModemMode.h"

namespace varkona {

// Notifications from the modem engine to the windows around it. Every
// operation does nothing by default.
class ModemEngineObserver {
public:
    virtual ~ModemEngineObserver() = default;

    // A mode was selected: the squelch-threshold box refreshes if open.
    virtual void ModeSelected(ModemMode mode) { (void)mode; }

    // PACTOR receive was selected: the phase scope is hidden.
    virtual void HidePhaseScope() {}

    // The transmit channel's squelch is closed at a squelch step: a scan that
    // waits on a signal resumes.
    virtual void TransmitChannelSquelchClosed() {}

    // The AFC moved the channels: the spectrum view moves its markers.
    virtual void ChannelFrequenciesChanged() {}
};

}  // namespace varkona
