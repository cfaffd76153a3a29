#pragma once

#include <string>
#include <vector>

namespace varkona {

// One serial device the operator can give a COM slot.
struct SerialDeviceEntry {
    std::string path;    // what the slot stores: a /dev/serial/by-id name where there is one
    std::string target;  // the device node it leads to ("/dev/ttyUSB0")
};

// Serial devices present on the machine: the stable /dev/serial/by-id names
// first (sorted), then USB, ACM, on-board and Bluetooth ports that have no
// such name (sorted). Legacy /dev/ttyS ports are listed only when the kernel
// found hardware behind them. devRoot and sysRoot exist for tests.
std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& devRoot = "/dev",
                                                 const std::string& sysRoot = "/sys");

// The settings key (section "Port") holding the device path of slot 1..9:
// "Com1Device" ... "Com9Device".
std::string ComDeviceKey(int slot);
// Default device of a slot: slot n -> "/dev/ttyUSB<n-1>".
std::string DefaultComDevice(int slot);

}  // namespace varkona
