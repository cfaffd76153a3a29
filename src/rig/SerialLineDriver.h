#pragma once

namespace varkona {

// The two modem-control lines a transceiver is keyed with.
enum SerialLine : unsigned {
    kLineDtr = 1u << 0,
    kLineRts = 1u << 1,
};

// The seam around the modem-control ioctls, so the line logic can be tested
// on machines without a real serial port (pseudo-terminals have no lines).
class SerialLineDriver {
public:
    virtual ~SerialLineDriver() = default;

    // Raises (on) or lowers the lines (a mask of SerialLine) of the open port
    // fd. Returns false when the device refuses.
    virtual bool SetLines(int fd, unsigned lines, bool on) = 0;
};

// The real driver: TIOCMBIS / TIOCMBIC.
SerialLineDriver& SystemSerialLineDriver();

}  // namespace varkona
