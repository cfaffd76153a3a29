/*
 * Drives DTR and RTS through the modem-control ioctls, using one shared object without state of
 * its own.
 */
#include "rig/SerialLineDriver.h"

#include <sys/ioctl.h>

namespace varkona {

namespace {

class SystemDriver final : public SerialLineDriver {
public:
    bool SetLines(int fd, unsigned lines, bool on) override {
        int bits = 0;
        if ((lines & kLineDtr) != 0) {
            bits |= TIOCM_DTR;
        }
        if ((lines & kLineRts) != 0) {
            bits |= TIOCM_RTS;
        }
        // Both requests touch only the bits given, so a line missing from the mask keeps its
        // level.
        return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }
};

}  // namespace

SerialLineDriver& SystemSerialLineDriver() {
    static SystemDriver driver;
    return driver;
}

}  // namespace varkona
