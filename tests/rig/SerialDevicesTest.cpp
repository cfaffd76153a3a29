/*
 * Checks how serial devices are found, named and explained to the user. The listing tests build a
 * small imitation of /dev in a temporary directory and pass it with a sys root to
 * ListSerialDevices, so the result does not depend on the machine. Its entries carry a path and a
 * target; SerialDeviceLabel turns them into display text, and DescribeSerialId gets an adapter's
 * name out of a by-id name.
 */
#include "rig/SerialDevices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/TempDir.h"

namespace varkona {
namespace {

namespace fs = std::filesystem;

TEST(SerialDevicesTest, StableNamesFirstThenPortsWithoutOne) {
    const test::TempDir tmp;
    const fs::path& root = tmp.Path();
    const fs::path dev = root / "dev";
    const fs::path sys = root / "sys";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "tty1", "null"}) {
        std::ofstream(dev / name).put('x');
    }
    // The link is relative to by-id, so two steps up lead to dev/ttyUSB1. Being reached this way,
    // ttyUSB1 must not turn up a second time under its plain name.
    fs::create_symlink("../../ttyUSB1", dev / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    // ttyS0 has only the placeholder driver; ttyS1 sits on a real (pnp) port.
    for (const auto& [tty, driver] : {std::pair{"ttyS0", "serial8250"}, {"ttyS1", "serial"}}) {
        fs::create_directories(sys / "class/tty" / tty / "device");
        fs::create_directories(sys / "drivers" / driver);
        fs::create_symlink(sys / "drivers" / driver, sys / "class/tty" / tty / "device/driver");
    }

    const auto list = ListSerialDevices(dev.string(), sys.string());
    std::vector<std::string> paths;
    for (const auto& e : list) {
        paths.push_back(fs::path(e.path).lexically_relative(dev).string());
    }
    // ttyUSB0 and ttyACM0 have no entry under sys and are still listed, while ttyS0 drops out for
    // its driver, and tty1 and null for their names. The plain nodes follow the by-id link in name
    // order.
    EXPECT_EQ(paths, (std::vector<std::string>{"serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
                                               "ttyACM0", "ttyS1", "ttyUSB0"}));
    EXPECT_EQ(list.front().target, (dev / "ttyUSB1").string());
    // A missing device directory gives an empty list, not an exception.
    EXPECT_TRUE(ListSerialDevices((root / "missing").string(), sys.string()).empty());

    EXPECT_EQ(ComDeviceKey(3), "Com3Device");
    EXPECT_EQ(DefaultComDevice(1), "/dev/ttyUSB0");
}

TEST(SerialDevicesTest, ByIdNamesDescribeTheAdapter) {
    // The bus prefix and the -ifNN ending come off, underscores turn into spaces (a double one
    // into a single space) and \x20 is decoded. In these cases a last word containing a digit is
    // dropped as the serial number: A1234 goes, Controller stays. Just one word goes, so 0043
    // survives in front of 5573631303835.
    const std::pair<const char*, const char*> cases[] = {
        {"usb-FTDI_FT232R_USB_UART_A1234-if00-port0", "FTDI FT232R USB UART"},
        {"usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0",
         "Silicon Labs CP2102 USB to UART Bridge Controller"},
        // No serial number: the last word belongs to the model.
        {"usb-1a86_USB_Serial-if00-port0", "1a86 USB Serial"},
        {"usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
         "Prolific Technology Inc. USB-Serial Controller"},
        {"usb-Arduino__www.arduino.cc__0043_5573631303835-if00", "Arduino www.arduino.cc 0043"},
        {"usb-Silicon_Labs\\x20Ltd_CP2105_010E6E4D-if01", "Silicon Labs Ltd CP2105"},
        {"pci-Some_Card_9X1-if02", "Some Card"},
        {"ttyUSB0", ""},
        {"", ""},
    };
    for (const auto& [name, description] : cases) {
        EXPECT_EQ(DescribeSerialId(name), description) << name;
    }
}

TEST(SerialDevicesTest, LabelsNameTheNodeAndTheAdapter) {
    const test::TempDir tmp;
    const fs::path& root = tmp.Path();
    const fs::path dev = root / "dev";
    fs::create_directories(dev / "serial" / "by-id");
    for (const char* name : {"ttyUSB0", "ttyACM0"}) {
        std::ofstream(dev / name).put('x');
    }
    fs::create_symlink("../../ttyUSB0",
                       dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A1234-if00-port0");

    std::vector<std::string> labels;
    for (const auto& e : ListSerialDevices(dev.string(), (root / "sys").string())) {
        labels.push_back(SerialDeviceLabel(e));
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{(dev / "ttyUSB0").string() + " (FTDI FT232R USB UART)",
                                        (dev / "ttyACM0").string()}));

    // A by-id name that says nothing still shows the node it leads to.
    EXPECT_EQ(SerialDeviceLabel({"/dev/serial/by-id/x", "/dev/ttyUSB3"}), "/dev/ttyUSB3");
}

TEST(SerialDevicesTest, OpenProblemsNameTheDeviceTheReasonAndTheRemedy) {
    struct Case {
        const char* path;
        int err;
        const char* text;
    };
    // The text is the path, the system message, then a hint in brackets for some errors; EIO has
    // none. An empty path outranks the error code and gets its own sentence. The messages are
    // compared word for word, so the test relies on the C library's English wording.
    const Case cases[] = {
        {"/dev/ttyUSB0", EACCES,
         "Cannot open /dev/ttyUSB0: Permission denied (is your user in the dialout group? Add it "
         "with \"sudo usermod -aG dialout $USER\" and log in again)"},
        {"/dev/ttyACM1", ENOENT,
         "Cannot open /dev/ttyACM1: No such file or directory (is the interface plugged in?)"},
        {"/dev/ttyS0", EBUSY,
         "Cannot open /dev/ttyS0: Device or resource busy (another program is using it)"},
        {"/dev/null", ENOTTY,
         "Cannot open /dev/null: Inappropriate ioctl for device (it is not a serial port)"},
        {"/dev/ttyUSB1", EIO, "Cannot open /dev/ttyUSB1: Input/output error"},
        {"", ENOENT, "No serial device is set for this port"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialOpenProblem(c.path, c.err), c.text);
    }
}

}  // namespace
}  // namespace varkona
