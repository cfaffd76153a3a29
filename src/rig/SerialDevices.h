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

// What a /dev/serial/by-id link name says about the adapter behind it:
// "usb-FTDI_FT232R_USB_UART_A1234-if00-port0" -> "FTDI FT232R USB UART".
// The bus prefix, the interface/port suffix and a trailing serial number are
// left out; empty when the name is not a by-id name.
std::string DescribeSerialId(const std::string& byIdName);

// How a device is shown to the operator: the device node, followed by the
// adapter's description where it has a by-id name ("/dev/ttyUSB0 (FTDI
// FT232R USB UART)"); otherwise just its path.
std::string SerialDeviceLabel(const SerialDeviceEntry& device);

// Why a serial device could not be opened, for the operator: the device, the
// system's reason for `err` (an errno value) and what usually helps, e.g.
// "Cannot open /dev/ttyUSB0: Permission denied (is your user in the dialout
// group?)". An empty path says that no device is set.
std::string SerialOpenProblem(const std::string& path, int err);

// The settings key (section "Port") holding the device path of slot 1..9:
// "Com1Device" ... "Com9Device".
std::string ComDeviceKey(int slot);
// Default device of a slot: slot n -> "/dev/ttyUSB<n-1>".
std::string DefaultComDevice(int slot);

}  // namespace varkona
